#pragma once

// A large generated board document for the document benchmarks. Kept in a header: every
// bench/support/*.cpp is linked into every layer's benchmark, and only the document
// benchmarks link the document layer.

#include "document/document_json.h"
#include "document/node_factory.h"
#include "document/state.h"

#include <random>
#include <vector>

namespace pinora::bench {

struct GeneratedDocument {
    State state;
    QString bigBoardId;            // the board holding bigBoardCards cards
    std::vector<QString> boardIds; // every board, the big one first
};

inline NodePtr generatedCard(NodeType type, std::mt19937& rng, const QString& now,
                             const std::optional<QString>& boardId = {})
{
    NewNode request;
    request.type = type;
    request.id = newId();
    request.position = {double(rng() % 20000) - 10000, double(rng() % 20000) - 10000};
    request.width = 260;
    request.timestamp = now;
    request.boardId = boardId;
    DataPatch data;
    switch (type) {
    case NodeType::text:
        data.html = QStringLiteral("<p>Note %1 with a few words of <strong>text</strong> in it</p>")
                        .arg(rng() % 100000);
        break;
    case NodeType::title:
        data.html = QStringLiteral("<p>Title %1</p>").arg(rng() % 1000);
        break;
    case NodeType::image:
        data.assetId = newId() + QStringLiteral(".png");
        data.naturalWidth = 1200;
        data.naturalHeight = 800;
        request.height = 200;
        break;
    case NodeType::url: {
        data.url = QStringLiteral("https://example.com/page/%1").arg(rng() % 100000);
        LinkPreview preview;
        preview.title = QStringLiteral("Example page");
        preview.description = QStringLiteral("A page about examples, with a description of some length.");
        preview.siteName = QStringLiteral("Example");
        preview.fetchedAt = now;
        data.preview = preview;
        break;
    }
    case NodeType::todo:
        data.items = std::vector<TodoItem>{newTodoItem(QStringLiteral("Buy milk")),
                                           newTodoItem(QStringLiteral("Call")),
                                           newTodoItem(QStringLiteral("Write the report"))};
        break;
    case NodeType::drawing: {
        std::vector<Stroke> strokes;
        for (int s = 0; s < 3; ++s) {
            Stroke stroke{QStringLiteral("#2b2a27"), 4, {}};
            for (int p = 0; p < 40; ++p)
                stroke.points.push_back(double(rng() % 2000) / 10);
            strokes.push_back(stroke);
        }
        data.strokes = strokes;
        request.height = 200;
        break;
    }
    case NodeType::shape:
    case NodeType::frame:
    case NodeType::line:
        request.height = 160;
        break;
    default:
        break;
    }
    request.data = data;
    return *createNode(request);
}

// boards boards holding cards cards in all; the first holds bigBoardCards of them. Boards form
// a tree through board cards: each board card sits on the big board or on an earlier board.
inline GeneratedDocument generateDocument(int boards = 500, int cards = 10000, int bigBoardCards = 2000)
{
    std::mt19937 rng(42);
    const QString now = nowTimestamp();
    GeneratedDocument doc;
    for (int i = 0; i < boards; ++i)
        doc.boardIds.push_back(newId());
    doc.bigBoardId = doc.boardIds.front();

    std::vector<std::vector<NodePtr>> lists(static_cast<size_t>(boards));
    std::vector<std::optional<QString>> parents(static_cast<size_t>(boards));
    // Board cards first: board i (i >= 1) opens from the big board or an earlier board.
    for (int i = 1; i < boards; ++i) {
        const size_t parent = i < 100 ? 0 : size_t(rng() % size_t(i));
        parents[size_t(i)] = doc.boardIds[parent];
        lists[parent].push_back(generatedCard(NodeType::board, rng, now, doc.boardIds[size_t(i)]));
    }
    const NodeType kinds[] = {NodeType::text,  NodeType::text,  NodeType::text,    NodeType::title,
                              NodeType::image, NodeType::url,   NodeType::todo,    NodeType::shape,
                              NodeType::line,  NodeType::frame, NodeType::drawing, NodeType::file};
    int placed = boards - 1;
    auto fill = [&](size_t board, size_t target) {
        while (lists[board].size() < target && placed < cards) {
            lists[board].push_back(generatedCard(kinds[rng() % std::size(kinds)], rng, now));
            ++placed;
        }
    };
    fill(0, size_t(bigBoardCards));
    for (size_t b = 1; placed < cards; b = b % size_t(boards - 1) + 1)
        fill(b, lists[b].size() + 1);

    State& s = doc.state;
    for (int i = 0; i < boards; ++i) {
        auto board = std::make_shared<Board>();
        board->id = doc.boardIds[size_t(i)];
        board->name = i == 0 ? QStringLiteral("Home") : QStringLiteral("Board %1").arg(i);
        board->parentBoardId = parents[size_t(i)];
        board->createdAt = board->updatedAt = now;
        if (i > 0)
            board->color = QStringLiteral("#a97cf6");
        s.boards = s.boards.set(board->id, board);
        s.nodesByBoard = s.nodesByBoard.set(board->id, NodeList::fromVector(std::move(lists[size_t(i)])));
    }
    s.rootBoardId = s.currentBoardId = doc.bigBoardId;
    s.recentBoardIds = {doc.bigBoardId};
    return doc;
}

// The generated document as a version-6 board.json: 10,000 cards over 500 boards by default.
inline QByteArray generateBoardJson(int boards = 500, int cards = 10000, int bigBoardCards = 2000)
{
    return boardDocumentJson(generateDocument(boards, cards, bigBoardCards).state);
}

} // namespace pinora::bench
