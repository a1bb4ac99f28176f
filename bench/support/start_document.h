#pragma once

// The document a long-time user starts with: 10,000 cards over 500 boards, the
// root board holding 2,000 of them on a grid (notes with lists and bold text,
// titles, to-dos, links with their previews, pictures whose files are missing,
// and the tiles of the boards below), shown at 25 % zoom with about 200 cards
// on screen.

#include "support/document_generator.h"

#include <algorithm>

namespace pinora::bench {

inline State startDocument()
{
    GeneratedDocument doc = generateDocument();
    State& s = doc.state;
    std::mt19937 rng(7);
    const QString now = nowTimestamp();
    const NodeType kinds[] = {NodeType::text,  NodeType::text, NodeType::todo, NodeType::url,
                              NodeType::image, NodeType::text, NodeType::title};
    // The tiles of the boards below stay (the board tree hangs from them); the
    // rest is new.
    std::vector<NodePtr> cards;
    for (const NodePtr& node : *s.nodesByBoard.find(doc.bigBoardId))
        if (node->type == NodeType::board)
            cards.push_back(node);
    for (int i = 0; cards.size() < 2000; ++i) {
        const NodeType type = kinds[size_t(i) % std::size(kinds)];
        NodePtr card = generatedCard(type, rng, now);
        if (type == NodeType::text && i % 2 == 0) {
            auto copy = std::make_shared<Node>(*card);
            TextData data = *card->dataAs<TextData>();
            data.html = QStringLiteral("<p><strong>Plan %1</strong></p><ul><li><p>first "
                                       "<strong>point</strong></p></li>"
                                       "<li><p>second point, a little "
                                       "longer</p></li><li><p>third</p></li></ul>")
                            .arg(i);
            copy->data = std::make_shared<const NodeData>(data);
            card = copy;
        }
        cards.push_back(card);
    }
    // Shuffled onto a grid of 50 columns.
    std::shuffle(cards.begin(), cards.end(), rng);
    for (size_t i = 0; i < cards.size(); ++i) {
        auto placed = std::make_shared<Node>(*cards[i]);
        placed->position = {double(i % 50) * 300, double(i / 50) * 260};
        cards[i] = placed;
    }
    s.nodesByBoard = s.nodesByBoard.set(doc.bigBoardId, NodeList::fromVector(std::move(cards)));
    s.viewportByBoard = s.viewportByBoard.set(doc.bigBoardId, Viewport{40, 40, 0.25});
    return s;
}

} // namespace pinora::bench
