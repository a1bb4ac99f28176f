// Notes far zoomed out: drawn as plain shapes without laying out their text, and pictures of
// them that follow edits made while the zoom moves.

#include "cards_fixture.h"

#include "canvas/card_detail.h"
#include "canvas/theme.h"
#include "cards/note/note_view.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

struct NoteDetailFixture : CardsFixture {
    QImage frame{1000, 700, QImage::Format_ARGB32_Premultiplied};

    // A note with the size the canvas measured on an earlier visit, as a reopened board has.
    QString addMeasuredNote(Point p, const QString& html)
    {
        NewNode r;
        r.type = NodeType::text;
        r.id = newId();
        r.position = p;
        r.width = 220;
        r.timestamp = nowTimestamp();
        DataPatch d;
        d.html = html;
        r.data = d;
        auto node = std::make_shared<Node>(**createNode(r));
        node->measured = Size{220, 120};
        NodeChange add;
        add.kind = NodeChange::Kind::add;
        add.id = r.id;
        add.item = node;
        store.applyNodeChanges(home, {add});
        return r.id;
    }
    NoteView* note(const QString& id) const { return qobject_cast<NoteView*>(canvas->cardView(id)); }
    void zoom(double z) { canvas->setLiveViewport({0, 0, z}); }
    void render()
    {
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        canvas->viewport()->render(&p);
    }
    QColor at(QPointF canvasPoint) const { return frame.pixelColor(canvas->toView(canvasPoint).toPoint()); }
};

TEST(NoteDetail, TinyNotesAreShapesThatLayOutNoText)
{
    NoteDetailFixture f;
    f.zoom(0.1);
    QStringList ids;
    for (int i = 0; i < 4; ++i)
        ids << f.addMeasuredNote({i * 300.0, 0}, QStringLiteral("<p>Words to lay out %1</p>").arg(i));
    f.render();
    QApplication::processEvents();
    f.render();
    for (const QString& id : ids) {
        ASSERT_TRUE(f.note(id));
        EXPECT_EQ(f.note(id)->lastDetail(), CardDetail::Shape);
        EXPECT_FALSE(f.note(id)->text().laidOut()) << "a 22-pixel note laid out its text";
    }
    // The shape still shows the card in its colour (between two bars of text).
    EXPECT_EQ(f.at({112, 32}), theme::card);

    // Zoomed in, the same notes draw their text.
    f.zoom(1);
    f.render();
    EXPECT_EQ(f.note(ids[0])->lastDetail(), CardDetail::Full);
    EXPECT_TRUE(f.note(ids[0])->text().laidOut());
}

TEST(NoteDetail, AnEditDuringAZoomStepShowsAtOnce)
{
    NoteDetailFixture f;
    f.zoom(0.25);
    const QString id = f.addMeasuredNote({0, 0}, QStringLiteral("<p>Note</p>"));
    f.render();
    ASSERT_EQ(f.note(id)->lastDetail(), CardDetail::Picture);
    EXPECT_EQ(f.at({112, 40}), theme::card);

    f.zoom(0.245);
    DataPatch yellow;
    yellow.background = std::optional<QString>(QStringLiteral("#fde68a"));
    f.store.updateNodeData(f.home, id, yellow);
    f.render();
    EXPECT_EQ(f.note(id)->lastDetail(), CardDetail::Picture);
    EXPECT_EQ(f.at({112, 40}), QColor(QStringLiteral("#fde68a")));
}

} // namespace
