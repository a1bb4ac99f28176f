#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace pinora {

// One command of the card or pane menu.
struct MenuItem {
    QString id;
    QString label;
    QString shortcut; // display text, empty for none
    bool danger = false;
    bool disabled = false;
    std::function<void()> run;
};

struct MenuSection {
    QString title; // empty for none
    std::vector<MenuItem> items;
};

// What a menu shows, built once from the document at the moment it opens.
struct MenuModel {
    std::vector<MenuSection> sections;
    QString footer; // empty for none

    bool empty() const { return sections.empty(); }
    const MenuItem* item(const QString& id) const
    {
        for (const MenuSection& s : sections)
            for (const MenuItem& i : s.items)
                if (i.id == id)
                    return &i;
        return nullptr;
    }
};

} // namespace pinora
