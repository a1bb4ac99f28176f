#pragma once

#include "document/state.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pinora {

// What Copy Style takes from one card and Paste Style lays onto others.
struct CardStyle {
    NodeType kind = NodeType::text;
    DataPatch data;               // the data fields of the style
    QStringList marks;            // titles: "bold", "italic", "underline" covering the whole title
    std::optional<QString> color; // board and column cards: their board's colour; drawings: the ink
};

// Reading and writing whole-title marks needs the rich-text layer, which the document layer
// must not include; the application installs these. Without them title text is left as it is.
struct TitleMarkFunctions {
    std::function<QStringList(const QString& html)> titleMarks;
    std::function<QString(const QString& html, const QStringList& marks)> applyTitleMarks;
};

// The style of a card, or none for kinds without one (and drawings of several colours).
std::optional<CardStyle> cardStyleOf(const State& s, const Node& node, const TitleMarkFunctions& marks = {});

// Lays the style onto the listed cards of its kind; other cards are left alone.
State applyCardStyle(const State& s, const ActionContext& ctx, const QString& boardId, const QStringList& ids,
                     const CardStyle& style, const TitleMarkFunctions& marks = {});

} // namespace pinora
