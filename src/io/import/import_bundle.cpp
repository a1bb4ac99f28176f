#include "io/import/import_bundle.h"

#include "document/palette.h"

#include <algorithm>
#include <cmath>

namespace pinora {

ImportBundleBuilder::ImportBundleBuilder(ActionContext ctx) : m_ctx(std::move(ctx)) {}

QString ImportBundleBuilder::addBoard(const QString& name, std::optional<QString> color,
                                      std::optional<QString> layout)
{
    Entry e;
    e.board.id = m_ctx.newId();
    e.board.name = name;
    e.board.createdAt = m_ctx.now;
    e.board.updatedAt = m_ctx.now;
    e.board.color = std::move(color);
    e.board.layout = std::move(layout);
    const QString id = e.board.id;
    m_index.insert(id, m_boards.size());
    m_boards.push_back(std::move(e));
    return id;
}

void ImportBundleBuilder::setParent(const QString& boardId, const QString& parentId)
{
    if (const auto it = m_index.constFind(boardId); it != m_index.cend())
        m_boards[*it].board.parentBoardId = parentId;
}

void ImportBundleBuilder::setCards(const QString& boardId, std::vector<NodePtr> cards)
{
    if (const auto it = m_index.constFind(boardId); it != m_index.cend())
        m_boards[*it].cards = std::move(cards);
}

void ImportBundleBuilder::setViewport(const QString& boardId, const Viewport& viewport)
{
    if (const auto it = m_index.constFind(boardId); it != m_index.cend())
        m_boards[*it].viewport = viewport;
}

void ImportBundleBuilder::dropBoard(const QString& boardId)
{
    if (const auto it = m_index.constFind(boardId); it != m_index.cend())
        m_boards[*it].dropped = true;
}

const std::vector<NodePtr>& ImportBundleBuilder::cards(const QString& boardId) const
{
    static const std::vector<NodePtr> none;
    const auto it = m_index.constFind(boardId);
    return it == m_index.cend() ? none : m_boards[*it].cards;
}

namespace {

// Positions and sizes come from the imported file: whatever it says, a card stays within this
// distance of the origin and no larger, so no infinite or undefined number reaches a record.
constexpr double kFarthest = 1e7;

double bounded(double v, double low)
{
    return std::isnan(v) ? std::max(low, 0.0) : std::clamp(v, low, kFarthest);
}

} // namespace

NodePtr ImportBundleBuilder::card(NodeType type, Point position, double width, std::optional<double> height,
                                  std::optional<DataPatch> data, std::optional<QString> boardId) const
{
    NewNode request;
    request.type = type;
    request.id = m_ctx.newId();
    request.position = {bounded(position.x, -kFarthest), bounded(position.y, -kFarthest)};
    request.width = bounded(width, 1);
    if (height)
        request.height = bounded(*height, 1);
    request.boardId = std::move(boardId);
    request.timestamp = m_ctx.now;
    request.data = std::move(data);
    // Only board and column cards can fail, and every caller hands them their board.
    return createNode(request).value_or(nullptr);
}

Bundle ImportBundleBuilder::finish(std::vector<NodePtr> topLevel)
{
    const auto colorList = [this](const std::vector<NodePtr>& list) {
        BoardColorTally met;
        for (const NodePtr& n : list) {
            if (!n || n->type != NodeType::board)
                continue;
            const auto* data = n->dataAs<BoardData>();
            const auto it = data ? m_index.constFind(data->boardId) : m_index.cend();
            if (it == m_index.cend())
                continue;
            Board& b = m_boards[*it].board;
            if (!b.color)
                b.color = met.pick();
            met.add(*b.color);
        }
    };
    for (const Entry& e : m_boards)
        colorList(e.cards);
    colorList(topLevel);

    Bundle bundle;
    bundle.nodes = std::move(topLevel);
    for (Entry& e : m_boards) {
        if (e.dropped)
            continue;
        const QString id = e.board.id;
        bundle.boards = bundle.boards.set(id, std::make_shared<const Board>(e.board));
        bundle.nodesByBoard = bundle.nodesByBoard.set(id, NodeList::fromVector(e.cards));
        if (e.viewport)
            bundle.viewports = bundle.viewports.set(id, *e.viewport);
    }
    return bundle;
}

int ImportBundleBuilder::boardCount(bool withColumns) const
{
    int n = 0;
    for (const Entry& e : m_boards)
        if (!e.dropped && (withColumns || !e.board.isColumn()))
            ++n;
    return n;
}

int ImportBundleBuilder::cardCount() const
{
    size_t n = 0;
    for (const Entry& e : m_boards)
        n += e.cards.size();
    return int(n);
}

} // namespace pinora
