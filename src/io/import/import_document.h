#pragma once

#include "document/state.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

// What an import hands to the layout, and what every import hands back to be inserted.
namespace pinora {

struct ImportTitle {
    QString text;  // may hold line breaks
    int level = 2; // 2 or 3
};
struct ImportNote {
    QString text;
};
struct ImportLink {
    QString url;
    QString title;
    std::optional<QString> description;
};
struct ImportTodoEntry {
    QString text;
    bool done = false;
};
struct ImportTodo {
    std::vector<ImportTodoEntry> items;
};
struct ImportImage {
    QString url;
};
using ImportItem = std::variant<ImportTitle, ImportNote, ImportLink, ImportTodo, ImportImage>;

struct ImportSection {
    QString name;
    std::vector<ImportItem> items; // in reading order
};

struct ImportDocument {
    ImportSection root;
    std::vector<ImportSection> boards;
};

struct ImportResult {
    Bundle bundle;
    std::optional<QString> rootBoardId; // the board to open after insertion
    int boardCount = 0;
    int cardCount = 0;
    int failedImages = 0;
    bool deepBoardsLeftOut = false; // boards nested beyond the import's depth limit were not imported
};

} // namespace pinora
