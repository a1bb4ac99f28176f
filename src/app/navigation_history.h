#pragma once

#include <QObject>
#include <QString>

#include <variant>
#include <vector>

namespace pinora {

// The page history that Back and Forward walk: a list of entries with a current position.
// Entries carry a small state record: a board entry (the board the user was on), the guard
// entry that starts the list, or nothing (states this program does not know, ignored).
class NavigationHistory : public QObject {
    Q_OBJECT
public:
    struct Guard {
        bool operator==(const Guard&) const = default;
    };
    struct BoardEntry {
        QString boardId;
        bool operator==(const BoardEntry&) const = default;
    };
    using Entry = std::variant<std::monostate, Guard, BoardEntry>;

    explicit NavigationHistory(QObject* parent = nullptr);

    const Entry& current() const { return m_entries[m_index]; }
    int index() const { return int(m_index); }
    int size() const { return int(m_entries.size()); }
    const std::vector<Entry>& entries() const { return m_entries; }
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index + 1 < m_entries.size(); }

    // Adds an entry after the current one, dropping the entries ahead, and makes it current.
    void push(const Entry& entry);
    // Rewrites the current entry.
    void replace(const Entry& entry);
    // One step; stepped() follows every step taken, whatever caused it.
    void back();
    void forward();

Q_SIGNALS:
    void stepped();

private:
    std::vector<Entry> m_entries{Entry{}};
    size_t m_index = 0;
};

} // namespace pinora
