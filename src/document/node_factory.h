#pragma once

#include "document/records.h"

#include <QString>

#include <expected>
#include <optional>

namespace pinora {

// A new random id: version-4 UUID text, lower case, from the system's cryptographic source.
QString newId();

// Now as ISO 8601 UTC text with milliseconds, e.g. 2024-03-05T09:07:01.250Z.
QString nowTimestamp();

// The default data of a card kind (board and column cards with an empty board id).
NodeData defaultData(NodeType type);

struct NewNode {
    NodeType type = NodeType::text;
    QString id;
    Point position;
    double width = 0;
    std::optional<double> height;
    std::optional<QString> boardId; // required for board and column cards
    QString timestamp;
    std::optional<DataPatch> data;
};

// Makes a card with its kind's defaults under the given data. Fails only for a board or
// column card without the id of its board. Never selects the card.
std::expected<NodePtr, QString> createNode(const NewNode& request);

TodoItem newTodoItem(const QString& text = {});

} // namespace pinora
