// The window's look at a few states, measured on offscreen grabs: sizes and colours the design
// fixes. Set PINORA_GRAB_DIR to also keep the grabs as PNG files for a look by eye.

#include "common/test_util.h"

#include "app/header_bar.h"
#include "app/root_view.h"
#include "canvas/canvas_view.h"
#include "canvas/notice_banner.h"
#include "canvas/notice_store.h"
#include "canvas/theme.h"
#include "canvas/zoom_control.h"
#include "cards/card_views.h"
#include "cards/note/note_view.h"
#include "document/board_store.h"
#include "document/selectors.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace pinora;
using namespace pinora::test;

namespace {

struct Window {
    BoardStore store;
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    NoticeStore notices;
    std::unique_ptr<RootView> root;
    QString home = store.state().rootBoardId;

    Window()
    {
        registerCardViews(registry);
        root = std::make_unique<RootView>(store, registry, theme, notices);
        root->resize(1280, 820);
        root->show();
    }
    QImage grab(const char* name)
    {
        spin(250); // transitions and entrance animations finish
        const QImage img = root->grab().toImage();
        const QByteArray dir = qgetenv("PINORA_GRAB_DIR");
        if (!dir.isEmpty())
            img.save(
                QDir(QString::fromUtf8(dir)).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
        return img;
    }
    QString add(NodeType type, Point p, const QString& html = {})
    {
        AddNodeOptions o;
        o.focus = false;
        if (!html.isEmpty()) {
            DataPatch d;
            d.html = html;
            o.data = d;
        }
        const QString id = store.addNode(store.state().currentBoardId, type, p, o);
        store.updateNodePosition(store.state().currentBoardId, id, p);
        return id;
    }
};

QString px(const QImage& img, int x, int y)
{
    return img.pixelColor(x, y).name();
}

} // namespace

TEST(WindowLook, EmptyBoardHeaderAndControls)
{
    Window w;
    const QImage img = w.grab("empty-board");
    HeaderBar& header = w.root->header();
    EXPECT_EQ(header.height(), 48);
    // The header's bottom border in the line colour; canvas below it.
    EXPECT_EQ(px(img, 640, 47), QStringLiteral("#e2e2e2"));
    EXPECT_EQ(px(img, 5, 300), QStringLiteral("#ececec"));
    // The zoom group: 32 px high, card background, reads 100%.
    ZoomControl* zoom = header.zoomControl();
    EXPECT_EQ(zoom->height(), 32);
    EXPECT_EQ(zoom->resetButton()->text(), QStringLiteral("100%"));
    EXPECT_GE(zoom->resetButton()->width(), 52);
    const QPoint inZoom = zoom->mapTo(w.root.get(), QPoint(zoom->width() / 2, 3));
    EXPECT_EQ(px(img, inZoom.x(), inZoom.y()), QStringLiteral("#ffffff"));
    EXPECT_EQ(header.undoButton()->size(), QSize(32, 32));
    EXPECT_TRUE(w.root->canvas().emptyHint()->isVisible());
    EXPECT_EQ(w.root->canvas().fitButton()->size(), QSize(28, 28));
}

TEST(WindowLook, FullBoardAndASelectedNote)
{
    Window w;
    const QString note =
        w.add(NodeType::text, {80, 120},
              QStringLiteral(
                  "<h1>Groceries</h1><ul><li><p>apples</p></li><li><p><strong>bread</strong></p></li></ul>"));
    w.add(NodeType::title, {420, 120}, QStringLiteral("<p>Week plan</p>"));
    w.add(NodeType::board, {420, 260});
    w.add(NodeType::text, {80, 420});
    w.store.selectNodes(w.home, {});
    QImage img = w.grab("full-board");
    auto* view = static_cast<NoteView*>(w.root->canvas().cardView(note));
    ASSERT_TRUE(view);
    // Unselected: a 1 px line-coloured border on a white body.
    const QPoint left = w.root->canvas().toView(QPointF(80, 120 + 40)).toPoint();
    EXPECT_EQ(px(img, left.x(), left.y()), QStringLiteral("#e2e2e2"));
    EXPECT_EQ(px(img, left.x() + 3, left.y()), QStringLiteral("#ffffff"));

    w.store.selectNodes(w.home, {note});
    img = w.grab("selected-note");
    EXPECT_EQ(px(img, left.x(), left.y()), theme::accent.name()) << "accent border once selected";
}

TEST(WindowLook, LongBreadcrumbAndNotice)
{
    Window w;
    QString parent = w.home;
    for (int i = 0; i < 5; ++i) {
        AddNodeOptions o;
        o.focus = false;
        const QString card = w.store.addNode(parent, NodeType::board, {0, 0}, o);
        const QString id = findNode(w.store.state(), parent, card)->node->dataAs<BoardData>()->boardId;
        w.store.renameBoard(id, QStringLiteral("A board with a rather long name number %1").arg(i + 1));
        parent = id;
    }
    w.store.switchBoard(parent);
    w.notices.show(QStringLiteral("Could not import file"));
    const QImage img = w.grab("long-breadcrumb-notice");
    HeaderBar& header = w.root->header();
    ASSERT_EQ(header.crumbs().size(), 5);
    for (QPushButton* crumb : header.crumbs())
        EXPECT_LE(crumb->width(), 180);
    EXPECT_TRUE(header.backButton()->isVisible());
    NoticeBanner& banner = w.root->banner();
    ASSERT_TRUE(banner.isVisible());
    // The banner box: 480 px wide, centred, 64 px from the top, white with a line border.
    const QRect box = banner.geometry().adjusted(32, 32, -32, -32);
    EXPECT_EQ(box.width(), 480);
    EXPECT_EQ(box.top(), 64);
    EXPECT_EQ(px(img, box.center().x(), box.top()), QStringLiteral("#e2e2e2"));
    EXPECT_EQ(px(img, box.center().x(), box.top() + 3), QStringLiteral("#ffffff"));
}
