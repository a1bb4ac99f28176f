#include "fuzz_support.h"

#include "richtext/stored_html.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QSet>
#include <QTextDocument>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pinora::fuzz {

} // namespace pinora::fuzz

// Every target starts the same way: an offscreen QGuiApplication for the readers that need one,
// with the font database and the picture plugins loaded before the first input (loading them
// can take longer than one input may).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    QTextDocument warm;
    warm.setHtml(QStringLiteral("<p><b>x</b></p>"));
    (void)warm.size();
    (void)QImageReader::supportedImageFormats();
    return 0;
}

namespace pinora::fuzz {

void fail(const char* what, const QString& detail, const QString& more)
{
    std::fprintf(stderr, "%s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", qPrintable(detail.left(2000)));
    if (!more.isEmpty())
        std::fprintf(stderr, "  %s\n", qPrintable(more.left(2000)));
    std::abort();
}

ActionContext fixedContext(const QString& prefix)
{
    auto counter = std::make_shared<int>(0);
    return {QStringLiteral("2024-03-05T09:07:01.250Z"),
            [counter, prefix] { return prefix + QString::number(++*counter); }};
}

namespace {

template <class... F> struct Overloaded : F... {
    using F::operator()...;
};
template <class... F> Overloaded(F...) -> Overloaded<F...>;

void finite(double v, const char* what, const QString& id)
{
    if (!std::isfinite(v))
        fail(what, QStringLiteral("card %1 holds %2").arg(id).arg(v));
}

void storedForm(const QString& html, bool title, const QString& id)
{
    const QString again = title ? normalizeTitleHtml(html) : normalizeNoteHtml(html);
    if (again != html)
        fail("HTML not in stored form", id + QStringLiteral(": ") + html, again);
}

void checkNode(const Node& n, RecordChecks checks, const BoardMap& boards)
{
    finite(n.position.x, "position not finite", n.id);
    finite(n.position.y, "position not finite", n.id);
    if (n.width)
        finite(*n.width, "width not finite", n.id);
    if (n.height)
        finite(*n.height, "height not finite", n.id);
    check(bool(n.data), "card without data", n.id);
    check(int(n.data->index()) == int(n.type), "data of another kind", n.id);
    auto opens = [&](const QString& boardId) {
        if (checks.freshIds)
            check(boards.contains(boardId), "card opens a board that is not there", n.id, boardId);
    };
    std::visit(Overloaded{
                   [&](const TextData& d) {
                       finite(d.fontSize, "font size not finite", n.id);
                       if (checks.storedHtml)
                           storedForm(d.html, false, n.id);
                   },
                   [&](const TitleData& d) {
                       finite(d.fontSize, "font size not finite", n.id);
                       if (d.rotation)
                           finite(*d.rotation, "rotation not finite", n.id);
                       if (checks.storedHtml)
                           storedForm(d.html, true, n.id);
                   },
                   [&](const ImageData& d) {
                       finite(d.naturalWidth, "natural size not finite", n.id);
                       finite(d.naturalHeight, "natural size not finite", n.id);
                       if (d.crop)
                           for (double v : {d.crop->x, d.crop->y, d.crop->width, d.crop->height})
                               finite(v, "crop not finite", n.id);
                       if (d.rotation)
                           finite(*d.rotation, "rotation not finite", n.id);
                   },
                   [&](const UrlData& d) {
                       if (const LinkPreview* p = d.shownPreview()) {
                           finite(p->imageWidth, "preview size not finite", n.id);
                           finite(p->imageHeight, "preview size not finite", n.id);
                       }
                   },
                   [&](const FileData& d) { finite(d.size, "file size not finite", n.id); },
                   [&](const BoardData& d) { opens(d.boardId); },
                   [&](const TodoData& d) {
                       if (!checks.freshIds)
                           return;
                       QSet<QString> ids;
                       for (const TodoItem& item : d.items) {
                           check(!ids.contains(item.id), "to-do item id twice", n.id, item.id);
                           ids.insert(item.id);
                       }
                   },
                   [&](const ColumnData& d) { opens(d.boardId); },
                   [&](const FrameData&) {},
                   [&](const ShapeData& d) { finite(d.strokeWidth, "stroke width not finite", n.id); },
                   [&](const LineData& d) { finite(d.strokeWidth, "stroke width not finite", n.id); },
                   [&](const DrawingData& d) {
                       finite(d.naturalWidth, "natural size not finite", n.id);
                       finite(d.naturalHeight, "natural size not finite", n.id);
                       for (const Stroke& s : d.strokes) {
                           finite(s.width, "stroke width not finite", n.id);
                           check(s.points.size() % 2 == 0, "stroke with half a point", n.id);
                           for (double p : s.points)
                               finite(p, "stroke point not finite", n.id);
                       }
                   },
               },
               *n.data);
}

} // namespace

void checkRecords(const NodesByBoard& lists, const BoardMap& boards, RecordChecks checks)
{
    QSet<QString> ids;
    lists.forEach([&](const QString& boardId, const NodeList& list) {
        if (checks.freshIds)
            check(boards.contains(boardId), "card list of a board that is not there", boardId);
        for (const NodePtr& n : list) {
            check(bool(n), "empty card", boardId);
            checkNode(*n, checks, boards);
            if (checks.freshIds) {
                check(!ids.contains(n->id), "card id twice", n->id);
                ids.insert(n->id);
            }
        }
    });
    if (checks.freshIds)
        boards.forEach([&](const QString& id, const BoardPtr& b) {
            check(lists.contains(id), "board without a card list", id);
            check(b && b->id == id, "board stored under another id", id);
        });
}

void checkShowable(const State& s, const QString& input)
{
    const BoardPtr* current = s.boards.find(s.currentBoardId);
    check(s.boards.contains(s.rootBoardId), "no root board after repair", s.rootBoardId, input);
    check(current && !(*current)->isColumn(), "the current board cannot be shown", s.currentBoardId, input);
    for (const QString& id : s.recentBoardIds)
        check(s.boards.contains(id), "a recent board is missing", id, input);
    s.boards.forEach([&](const QString& id, const BoardPtr&) {
        check(s.nodesByBoard.contains(id), "a board without a card list", id, input);
    });
    s.nodesByBoard.forEach([&](const QString& boardId, const NodeList& list) {
        for (const NodePtr& n : list) {
            QString opens;
            if (const auto* b = n->dataAs<BoardData>())
                opens = b->boardId;
            else if (const auto* c = n->dataAs<ColumnData>())
                opens = c->boardId;
            if (opens.isEmpty())
                continue;
            const BoardPtr* board = s.boards.find(opens);
            check(board != nullptr, "a card opens a missing board", n->id, input);
            // A card may open the root, as a way home: removing the card never drops the root.
            if (s.boards.contains(boardId) && opens != s.rootBoardId)
                check((*board)->parentBoardId.has_value(), "an opened board without a parent", opens, input);
        }
    });
}

void checkBundle(const Bundle& bundle)
{
    const RecordChecks fresh{.storedHtml = true, .freshIds = true};
    checkRecords(bundle.nodesByBoard, bundle.boards, fresh);
    NodesByBoard top = NodesByBoard().set(QStringLiteral("(top)"), NodeList::fromVector(bundle.nodes));
    checkRecords(top, bundle.boards, {.storedHtml = true});
    QSet<QString> ids;
    bundle.nodesByBoard.forEach([&](const QString&, const NodeList& list) {
        for (const NodePtr& n : list)
            ids.insert(n->id);
    });
    for (const NodePtr& n : bundle.nodes) {
        check(!ids.contains(n->id), "top-level card id also on a board", n->id);
        ids.insert(n->id);
        if (const auto* b = n->dataAs<BoardData>())
            check(bundle.boards.contains(b->boardId), "card opens a board that is not there", n->id);
        if (const auto* c = n->dataAs<ColumnData>())
            check(bundle.boards.contains(c->boardId), "card opens a board that is not there", n->id);
    }
    bundle.viewports.forEach([&](const QString& id, const Viewport& v) {
        for (double x : {v.x, v.y, v.zoom})
            check(std::isfinite(x), "viewport not finite", id);
    });
}

} // namespace pinora::fuzz
