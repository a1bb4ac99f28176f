// The window's look at a few states, measured on offscreen grabs: sizes and colours the design
// fixes. Set PINORA_GRAB_DIR to also keep the grabs as PNG files for a look by eye.

#include "common/test_util.h"

#include "app/header_bar.h"
#include "app/root_view.h"
#include "canvas/canvas_view.h"
#include "canvas/notice_banner.h"
#include "canvas/notice_store.h"
#include "canvas/palette/tool_palette.h"
#include "canvas/theme.h"
#include "canvas/zoom_control.h"
#include "cards/card_views.h"
#include "cards/note/note_view.h"
#include "document/board_store.h"
#include "document/selectors.h"
#include "document/settings.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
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

TEST(WindowLook, TheHeaderBlursWhatLiesUnderIt)
{
    Window w;
    // A dark square whose top reaches under the header.
    AddNodeOptions o;
    o.focus = false;
    o.width = 100;
    o.height = 150;
    const QString square = w.store.addNode(w.home, NodeType::shape, {600, 30}, o);
    w.store.updateNodePosition(w.home, square, {600, 30});
    w.store.selectNodes(w.home, {});
    w.root->canvas().setLiveViewport({0, 0, 1}); // canvas units are window pixels
    HeaderBar& header = w.root->header();
    header.setBackdropBlur(false);
    const QImage flat = w.grab("header-flat");
    header.setBackdropBlur(true);
    const QImage blurred = w.grab("header-blurred");
    const auto gray = [](const QImage& img, int x, int y) { return qGray(img.pixel(x, y)); };
    // Flat, the square shows through crisply; blurred, it spreads above its top edge and past
    // its side, and its middle is lighter.
    EXPECT_NEAR(gray(flat, 650, 22), gray(flat, 400, 22), 3);
    EXPECT_LT(gray(blurred, 650, 22), gray(flat, 650, 22) - 2);
    EXPECT_LT(gray(blurred, 592, 40), gray(flat, 592, 40) - 2);
    EXPECT_GT(gray(blurred, 650, 42), gray(flat, 650, 42) + 2);
    // Away from the square the header keeps its colour (the canvas's dots aside).
    EXPECT_NEAR(gray(blurred, 400, 22), gray(flat, 400, 22), 3);
}

namespace {

// The rows and columns of a grab's box that hold text: pixels at least this much darker than
// the white below them.
bool inked(const QImage& img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 170;
}

// The runs of inked rows inside a box, top to bottom: one per line of text.
std::vector<std::pair<int, int>> inkedRows(const QImage& img, const QRect& box)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        bool any = false;
        for (int x = box.left(); x <= box.right() && !any; ++x)
            any = inked(img, x, y);
        if (any && !runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else if (any)
            runs.emplace_back(y, y);
    }
    return runs;
}

// The left edges of the inked column runs of one band of rows, gaps of 3 px or more apart.
std::vector<int> inkedColumns(const QImage& img, const QRect& box)
{
    std::vector<int> starts;
    int last = -100;
    for (int x = box.left(); x <= box.right(); ++x) {
        bool any = false;
        for (int y = box.top(); y <= box.bottom() && !any; ++y)
            any = inked(img, x, y);
        if (any) {
            if (x - last > 3)
                starts.push_back(x);
            last = x;
        }
    }
    return starts;
}

} // namespace

// Text sizes given in pixels are those pixels on the grab whatever the screen's dpi. Run with
// QT_QPA_PLATFORM=offscreen:configfile=<a screen of 72 dpi> to check a Mac's screen, and with
// PINORA_GRAB_DIR to keep the grabs.
TEST(WindowLook, PaletteLabelsNoteTypographyAndBannerInPixels)
{
    Window w;
    SettingsStore settings;
    ToolPalette palette(w.store, settings, w.root->canvas(), w.root.get());
    // Capitals only, so that a line's inked rows are its cap height.
    const QString note =
        w.add(NodeType::text, {160, 160},
              QStringLiteral("<h1>HEADING</h1><h2>SUBHEAD</h2><p>BODY TEXT</p>"
                             "<ul><li><p>BULLET</p></li></ul><ol><li><p>NUMBER</p></li></ol>"));
    w.store.selectNodes(w.home, {});
    w.notices.show(QStringLiteral("THE NOTICE BANNER HOLDS ONE LINE"));
    const QImage img =
        w.grab(qPrintable(QStringLiteral("type-at-%1-dpi")
                              .arg(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY()))));

    // Inter's capitals are 0.727 em tall.
    const auto capHeight = [](double px) { return 0.727 * px; };
    // The palette's labels: 10.5 px.
    ToolButton* tool = palette.toolButton(NodeType::text);
    const QRect label(tool->mapTo(w.root.get(), QPoint(0, 8 + ToolPalette::kIconSize + 2)),
                      QSize(tool->width(), tool->height() - 8 - ToolPalette::kIconSize - 2));
    const auto labelRows = inkedRows(img, label);
    ASSERT_EQ(labelRows.size(), 1u);
    EXPECT_NEAR(labelRows[0].second - labelRows[0].first + 1, capHeight(10.5), 1.0) << "palette label";

    // The note: heading 1 at 1.35 em and heading 2 at 1.15 em of its 15 px, then body and list
    // lines at 15 px; lists indented 1.4 em (bullets) and 1.5 em (numbers).
    const QRect body = w.root->canvas()
                           .cardView(note)
                           ->mapRectToScene(w.root->canvas().cardView(note)->boundingRect())
                           .toRect();
    const QRect box = QRect(w.root->canvas().toView(QPointF(body.topLeft())).toPoint(),
                            w.root->canvas().toView(QPointF(body.bottomRight())).toPoint())
                          .adjusted(4, 4, -4, -4);
    const auto lines = inkedRows(img, box);
    ASSERT_EQ(lines.size(), 5u);
    const double sizes[] = {1.35 * 15, 1.15 * 15, 15, 15, 15};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(lines[i].second - lines[i].first + 1, capHeight(sizes[i]), 1.0) << "note line " << i;
    const auto startsOf = [&](size_t line) {
        return inkedColumns(img, QRect(box.left(), lines[line].first, box.width(),
                                       lines[line].second - lines[line].first + 1));
    };
    const int paragraph = startsOf(2).front();
    const auto bullet = startsOf(3), number = startsOf(4);
    ASSERT_GE(bullet.size(), 2u);
    ASSERT_GE(number.size(), 2u);
    EXPECT_NEAR(bullet[1] - paragraph, 1.4 * 15, 2.0) << "bullet list indent";
    EXPECT_NEAR(number.back() - paragraph, 1.5 * 15, 2.0) << "numbered list indent";

    // The banner's 13 px text.
    QLabel* text = w.root->banner().findChild<QLabel*>();
    ASSERT_TRUE(text);
    const QRect line(text->mapTo(w.root.get(), QPoint(0, 0)), text->size());
    const auto bannerRows = inkedRows(img, line);
    ASSERT_EQ(bannerRows.size(), 1u);
    EXPECT_NEAR(bannerRows[0].second - bannerRows[0].first + 1, capHeight(13), 1.0) << "banner text";
}
