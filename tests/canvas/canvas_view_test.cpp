#include "canvas_fixture.h"
#include "common/test_util.h"

#include "canvas/zoom_control.h"
#include "document/settings.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

void wheel(QWidget* w, QPoint pos, QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

bool near(double a, double b, double tolerance = 0.6)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace

TEST(CanvasView, BoardsOpenAtTheirOwnViewportAndPansAreSavedAtRest)
{
    CanvasFixture f;
    const Viewport start = f.canvas->liveViewport();
    EXPECT_EQ(start, (Viewport{0, 0, 1}));

    // Two wheel notches down pan up by half of 3 lines of 20 px each.
    wheel(f.surface(), {400, 300}, {0, -120});
    wheel(f.surface(), {400, 300}, {0, -120});
    const double step = QApplication::wheelScrollLines() * 20.0 / 2;
    EXPECT_TRUE(near(f.canvas->liveViewport().y, -2 * step));
    // Nothing is written while the pan goes on; it is saved 150 ms after the last event.
    EXPECT_FALSE(f.store.state().viewportByBoard.contains(f.home));
    ASSERT_TRUE(waitUntil([&] { return f.store.state().viewportByBoard.contains(f.home); }, 1000));
    const Viewport saved = f.store.state().viewportByBoard.value(f.home);
    EXPECT_TRUE(near(saved.y, -2 * step));

    // A board never seen opens at the default viewport; coming back restores the pan.
    const QString child = f.store.addNode(f.home, NodeType::board, {0, 0});
    const QString childBoard = nodeIn(f.store.state(), f.home, child)->dataAs<BoardData>()->boardId;
    f.store.switchBoard(childBoard);
    EXPECT_EQ(f.canvas->boardId(), childBoard);
    EXPECT_EQ(f.canvas->liveViewport(), (Viewport{0, 0, 1}));
    f.store.switchBoard(f.home);
    EXPECT_EQ(f.canvas->liveViewport(), saved);
}

TEST(CanvasView, CtrlWheelZoomsAboutThePointerWithinLimits)
{
    CanvasFixture f;
    f.canvas->setLiveViewport({-40, 30, 1});
    const QPoint pointer(250, 180);
    const QPointF under = f.canvas->toCanvas(pointer);
    wheel(f.surface(), pointer, {0, 240}, Qt::ControlModifier);
    EXPECT_GT(f.canvas->liveViewport().zoom, 1.2);
    EXPECT_FALSE(f.store.state().viewportByBoard.contains(f.home)) << "saved only once the pinch rests";
    const QPointF after = f.canvas->toView(under);
    EXPECT_TRUE(near(after.x(), pointer.x(), 1) && near(after.y(), pointer.y(), 1))
        << after.x() << "," << after.y();

    for (int i = 0; i < 40; ++i)
        wheel(f.surface(), pointer, {0, 120}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f.canvas->liveViewport().zoom, CanvasView::kMaxZoom);
    for (int i = 0; i < 80; ++i)
        wheel(f.surface(), pointer, {0, -120}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f.canvas->liveViewport().zoom, CanvasView::kMinZoom);
    EXPECT_TRUE(waitUntil(
        [&] { return f.store.state().viewportByBoard.value(f.home).zoom == CanvasView::kMinZoom; }, 1000));
}

TEST(CanvasView, ZoomInFromNearTheTopStopsAtThreeAndTheReadoutFollows)
{
    CanvasFixture f;
    ZoomControl zoom(*f.canvas);
    f.canvas->setLiveViewport({0, 0, 2.8});
    EXPECT_EQ(zoom.resetButton()->text(), QStringLiteral("280%"));
    QTest::mouseClick(zoom.zoomInButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f.store.state().viewportByBoard.contains(f.home); }, 1000));
    EXPECT_DOUBLE_EQ(f.canvas->liveViewport().zoom, 3);
    EXPECT_EQ(zoom.resetButton()->text(), QStringLiteral("300%"));
    EXPECT_DOUBLE_EQ(f.store.state().viewportByBoard.value(f.home).zoom, 3);

    QTest::mouseClick(zoom.resetButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f.canvas->liveViewport().zoom == 1; }, 1000));
    EXPECT_EQ(zoom.resetButton()->text(), QStringLiteral("100%"));
    EXPECT_EQ(ZoomControl::percentText(0.125), QStringLiteral("13%"));
}

TEST(CanvasView, PanningByDragWithMiddleRightAndSpaceLeft)
{
    struct Case {
        Qt::MouseButton button;
        bool space;
    };
    for (const Case c :
         {Case{Qt::MiddleButton, false}, Case{Qt::RightButton, false}, Case{Qt::LeftButton, true}}) {
        CanvasFixture f;
        int menus = 0;
        f.canvas->setMenuHandler([&](const CanvasMenuRequest&, const QPoint&) { ++menus; });
        f.canvas->setFocus();
        if (c.space)
            QTest::keyPress(f.canvas.get(), Qt::Key_Space);
        QTest::mousePress(f.surface(), c.button, {}, {100, 100});
        QMouseEvent move(QEvent::MouseMove, QPointF(160, 130), f.surface()->mapToGlobal(QPointF(160, 130)),
                         Qt::NoButton, c.button, Qt::NoModifier);
        QApplication::sendEvent(f.surface(), &move);
        QTest::mouseRelease(f.surface(), c.button, {}, {160, 130});
        if (c.space)
            QTest::keyRelease(f.canvas.get(), Qt::Key_Space);
        EXPECT_EQ(f.canvas->liveViewport(), (Viewport{60, 30, 1})) << int(c.button);
        EXPECT_EQ(f.store.state().viewportByBoard.value(f.home, {}), (Viewport{60, 30, 1}));
        EXPECT_EQ(menus, 0) << "a moving right press pans instead of opening the menu";
    }
}

TEST(CanvasView, ContextMenuRouting)
{
    CanvasFixture f;
    f.canvas->setLiveViewport({10, 20, 2});
    const QString a = f.addCard({0, 0});
    const QString b = f.addCard({200, 0});
    const QString c = f.addCard({0, 200});
    f.store.selectNodes(f.home, {a, b});
    std::vector<CanvasMenuRequest> seen;
    f.canvas->setMenuHandler([&](const CanvasMenuRequest& r, const QPoint&) { seen.push_back(r); });

    // Right-click on an unselected card while two others are selected: it alone.
    const QPoint onC = f.canvas->toView(QPointF(50, 230)).toPoint();
    QTest::mouseClick(f.surface(), Qt::RightButton, {}, onC);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, CanvasMenuRequest::Kind::nodes);
    EXPECT_EQ(seen[0].ids, QStringList{c});
    EXPECT_EQ(selectedIds(nodesOf(f.store.state(), f.home)), QStringList{c});

    // On a selected card of a multi-selection: all selected cards.
    f.store.selectNodes(f.home, {a, c});
    QTest::mouseClick(f.surface(), Qt::RightButton, {}, onC);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].ids, (QStringList{a, c}));

    // Empty canvas, released without moving: the pane menu at the canvas point.
    QTest::mouseClick(f.surface(), Qt::RightButton, {}, {410, 620 / 2});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].kind, CanvasMenuRequest::Kind::pane);
    EXPECT_DOUBLE_EQ(seen[2].point.x, 200);
    EXPECT_DOUBLE_EQ(seen[2].point.y, 145);
}

TEST(CanvasView, CardsFollowListOrderSelectionRaisesAndClicksSelect)
{
    CanvasFixture f;
    EXPECT_TRUE(f.canvas->emptyHint()->isVisible());
    const QString a = f.addCard({0, 0});
    const QString b = f.addCard({50, 20});
    EXPECT_FALSE(f.canvas->emptyHint()->isVisible());
    EXPECT_EQ(f.canvas->cardViewCount(), 2);
    EXPECT_LT(f.box(a)->zValue(), f.box(b)->zValue());

    // A click on the covered corner of a selects it and raises it above b.
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, {10, 10});
    EXPECT_EQ(selectedIds(nodesOf(f.store.state(), f.home)), QStringList{a});
    EXPECT_GT(f.box(a)->zValue(), f.box(b)->zValue());
    // Shift toggles b in; a pane click clears both.
    QTest::mouseClick(f.surface(), Qt::LeftButton, Qt::ShiftModifier, {140, 70});
    EXPECT_EQ(selectedIds(nodesOf(f.store.state(), f.home)), (QStringList{a, b}));
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, {600, 500});
    EXPECT_TRUE(selectedIds(nodesOf(f.store.state(), f.home)).isEmpty());

    // Changing one card touches only that card's view; a pan touches none.
    const int aBefore = f.box(a)->updates, bBefore = f.box(b)->updates;
    f.store.updateNodePosition(f.home, b, {300, 300});
    EXPECT_EQ(f.box(a)->updates, aBefore);
    EXPECT_EQ(f.box(b)->updates, bBefore + 1);
    EXPECT_EQ(f.box(b)->pos(), QPointF(300, 300));
    wheel(f.surface(), {400, 300}, {0, -120});
    EXPECT_EQ(f.box(a)->updates, aBefore);
    EXPECT_EQ(f.box(b)->updates, bBefore + 1);

    // Delete removes the selection; the laid-out size went back to the store as measured.
    ASSERT_TRUE(waitUntil([&] { return nodeIn(f.store.state(), f.home, a)->measured.has_value(); }, 1000));
    f.store.selectNodes(f.home, {a});
    f.canvas->setFocus();
    QTest::keyClick(f.canvas.get(), Qt::Key_Delete);
    EXPECT_EQ(f.canvas->cardViewCount(), 1);
    EXPECT_EQ(f.canvas->cardView(a), nullptr);
}

TEST(CanvasView, RevealCentersTheCardWithTheZoomRule)
{
    struct Case {
        double zoom;
        double expected;
    };
    for (const Case c : {Case{0.3, 1}, Case{0.7, 0.7}}) {
        CanvasFixture f;
        const QString a = f.addCard({1000, 2000}, 200, 100);
        f.canvas->setLiveViewport({0, 0, c.zoom});
        f.store.revealNode(f.home, a);
        EXPECT_EQ(selectedIds(nodesOf(f.store.state(), f.home)), QStringList{a});
        ASSERT_TRUE(waitUntil(
            [&] { return !f.store.state().reveal && f.store.state().viewportByBoard.contains(f.home); },
            2000));
        const Viewport v = f.canvas->liveViewport();
        EXPECT_DOUBLE_EQ(v.zoom, c.expected);
        const QPointF center = f.canvas->toView(QPointF(1100, 2050));
        EXPECT_TRUE(near(center.x(), 400, 1) && near(center.y(), 300, 1)) << center.x() << "," << center.y();
    }
}

TEST(CanvasView, RevealOfAMissingCardOnlyClears)
{
    CanvasFixture f;
    f.store.revealNode(f.home, QStringLiteral("nope"));
    EXPECT_FALSE(f.store.state().reveal.has_value());
}

TEST(CanvasView, BackgroundFollowsTheThemeAndPattern)
{
    EXPECT_EQ(theme::gridColorFor(QStringLiteral("#ececec")).name(), QStringLiteral("#c9c9c9"));
    EXPECT_EQ(theme::gridColorFor(QStringLiteral("#ffffff")).name(), QStringLiteral("#d9d9d9"));

    CanvasFixture f;
    f.theme.setCanvasBackground(QStringLiteral("#ffffff"));
    f.canvas->setLiveViewport({0, 0, 3}); // dots 3.75 px wide every 72 px
    QImage img = f.canvas->grab().toImage();
    // Dots sit on multiples of the spacing; between dots is the background.
    EXPECT_EQ(img.pixelColor(144, 144).name(), QStringLiteral("#d9d9d9"));
    EXPECT_EQ(img.pixelColor(145, 145).name(), QStringLiteral("#d9d9d9"));
    EXPECT_EQ(img.pixelColor(144 + 36, 144 + 36).name(), QStringLiteral("#ffffff"));

    f.theme.setPattern(theme::CanvasPattern::None);
    img = f.canvas->grab().toImage();
    EXPECT_EQ(img.pixelColor(144, 144).name(), QStringLiteral("#ffffff"));

    f.theme.setCanvasBackground(QStringLiteral("not a colour"));
    EXPECT_EQ(f.theme.canvas().name(), QStringLiteral("#ffffff"));

    // The theme follows the settings document at once, without a restart.
    SettingsStore settings;
    f.theme.followSettings(settings);
    EXPECT_EQ(f.theme.canvas().name(), QStringLiteral("#ececec"));
    EXPECT_EQ(f.theme.pattern(), theme::CanvasPattern::Dots);
    SettingsPatch patch;
    patch.canvasBackground = QStringLiteral("#ffffff");
    patch.canvasPattern = QStringLiteral("none");
    settings.update(patch);
    EXPECT_EQ(f.theme.grid().name(), QStringLiteral("#d9d9d9"));
    EXPECT_EQ(f.theme.pattern(), theme::CanvasPattern::None);
}

TEST(CanvasView, ToolbarsKeepTheirScreenSizeTenPixelsFromTheCard)
{
    CanvasFixture f;
    const QString a = f.addCard({100, 100}, 200, 100);
    QPointer<QWidget> bar = new QWidget;
    bar->setFixedSize(120, 36);
    f.store.selectNodes(f.home, {});
    f.canvas->addToolbar(f.canvas->cardView(a), bar);
    EXPECT_FALSE(bar->isVisible()) << "only while its card is the only selected card";
    f.store.selectNodes(f.home, {a});
    ASSERT_TRUE(bar->isVisible());
    for (double zoom : {0.5, 2.0}) {
        f.canvas->setLiveViewport({20, 300, zoom});
        const QPointF top = f.canvas->toView(QPointF(100, 100));
        const QPointF center = f.canvas->toView(QPointF(200, 150));
        EXPECT_EQ(bar->size(), QSize(120, 36));
        EXPECT_TRUE(near(bar->geometry().bottom() + 1, top.y() - 10, 1)) << zoom;
        EXPECT_TRUE(near(bar->geometry().center().x() + 0.5, center.x(), 1)) << zoom;
    }
    const QString b = f.addCard({500, 100});
    f.store.selectNodes(f.home, {a, b});
    EXPECT_FALSE(bar->isVisible());
    f.canvas->setToolbarForced(bar, true);
    EXPECT_TRUE(bar->isVisible());
    f.store.deleteNodes(f.home, {a});
    EXPECT_TRUE(bar.isNull()) << "the bar goes with its card";
}

TEST(CanvasView, ToolbarsSitOnTheirSideOfTheCard)
{
    const QRectF card(100, 200, 300, 80); // view pixels
    const QSize bar(121, 40);
    struct Case {
        ToolbarSide side;
        QPoint topLeft;
    };
    // Centred halves round up: 250 - 60.5 is 190.
    for (const Case c : {Case{ToolbarSide::Above, {190, 150}}, Case{ToolbarSide::AboveStart, {100, 152}},
                         Case{ToolbarSide::Right, {410, 220}}, Case{ToolbarSide::Left, {-31, 220}}})
        EXPECT_EQ(toolbarTopLeft(card, bar, c.side), c.topLeft) << int(c.side);
}

TEST(CanvasView, ToolDropsAddCardsAndFilesGoToTheImport)
{
    CanvasFixture f;
    f.canvas->setLiveViewport({0, 0, 2});
    std::optional<CanvasFileDrop> files;
    f.canvas->setFileDropHandler([&](const CanvasFileDrop& d) { files = d; });
    bool drawing = false;
    QObject::connect(f.canvas.get(), &CanvasView::drawingRequested, [&] { drawing = true; });

    auto drop = [&](QMimeData* mime, QPoint at) {
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(f.surface(), &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent dropEvent(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, {});
        if (accepted)
            QApplication::sendEvent(f.surface(), &dropEvent);
        return accepted;
    };
    QMimeData note;
    note.setData(QString::fromLatin1(kNodeMime), "text");
    EXPECT_TRUE(drop(&note, {200, 100}));
    ASSERT_EQ(nodesOf(f.store.state(), f.home).size(), 1u);

    QMimeData pen;
    pen.setData(QString::fromLatin1(kNodeMime), "drawing");
    EXPECT_TRUE(drop(&pen, {200, 100}));
    EXPECT_TRUE(drawing);
    EXPECT_EQ(nodesOf(f.store.state(), f.home).size(), 1u);

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))});
    EXPECT_TRUE(drop(&file, {300, 400}));
    ASSERT_TRUE(files.has_value());
    EXPECT_DOUBLE_EQ(files->point.x, 150);
    EXPECT_DOUBLE_EQ(files->point.y, 200);

    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_FALSE(drop(&text, {300, 400}));
}

TEST(CanvasView, AnEditRequestReachesItsCardOnceAndIsAnswered)
{
    CanvasFixture f;
    const QString a = f.addCard({0, 0});
    const QString b = f.addCard({200, 0});
    f.store.requestFocus(b);
    EXPECT_EQ(f.box(b)->editRequests, 1);
    EXPECT_EQ(f.box(a)->editRequests, 0);
    EXPECT_FALSE(f.store.state().focusNodeId) << "answered by the canvas";
    f.store.selectNodes(f.home, {a});
    EXPECT_EQ(f.box(b)->editRequests, 1) << "a later change asks nothing more";

    // A card made with the request (a new note) hears it once its view exists.
    const QString c = f.store.addNode(f.home, NodeType::text, {400, 0});
    EXPECT_EQ(f.box(c)->editRequests, 1);
    EXPECT_FALSE(f.store.state().focusNodeId);

    // A request for a card on another board waits: no view of this board takes it.
    const QString tile = f.store.addNode(f.home, NodeType::board, {0, 300}, {.focus = false});
    const QString tileBoard = nodeIn(f.store.state(), f.home, tile)->dataAs<BoardData>()->boardId;
    const QString inner = f.store.addNode(tileBoard, NodeType::text, {0, 0}, {.focus = false});
    f.store.requestFocus(inner);
    EXPECT_EQ(f.store.state().focusNodeId, std::optional<QString>(inner));
    EXPECT_EQ(f.box(tile)->editRequests, 0);
}

TEST(CanvasView, APinchGestureZoomsAboutThePointer)
{
    CanvasFixture f;
    auto pinch = [&](double value, QPointF at) {
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                                  f.surface()->mapToGlobal(at), value, {}, 0);
        QApplication::sendEvent(f.surface(), &event);
    };
    const QPointF at(200, 150);
    const QPointF before = f.canvas->toCanvas(at);
    pinch(0.5, at);
    EXPECT_DOUBLE_EQ(f.canvas->liveViewport().zoom, 1.5);
    const QPointF after = f.canvas->toCanvas(at);
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);
    for (int i = 0; i < 20; ++i)
        pinch(0.5, at);
    EXPECT_DOUBLE_EQ(f.canvas->liveViewport().zoom, 3) << "clamped";
    pinch(std::nan(""), at);
    EXPECT_DOUBLE_EQ(f.canvas->liveViewport().zoom, 3);
}

TEST(CanvasView, ACardOfAKindWithoutItsOwnViewIsAPlainCardNotAnInvisibleOne)
{
    BoardStore store;
    CardViewRegistry none;
    theme::CanvasTheme theme;
    CanvasView canvas(store, none, theme);
    canvas.resize(800, 600);
    canvas.show();
    const QString home = store.state().rootBoardId;
    const QString link = store.addNode(home, NodeType::url, {100, 100}, {.focus = false});
    CardView* view = canvas.cardView(link);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_GT(view->cardSize().width(), 0);
    EXPECT_EQ(view->accessibleName(), QStringLiteral("Link"));
    store.selectNodes(home, {link});
    store.deleteNodes(home, {link});
    EXPECT_FALSE(canvas.cardView(link));
}

TEST(CanvasView, ArrowAndPageKeysWithNothingSelectedPanTheBoardAndTheViewIsKept)
{
    CanvasFixture f;
    f.addCard({0, 0});
    f.store.selectNodes(f.home, {});
    f.canvas->setFocus();
    const Viewport start = f.canvas->liveViewport();
    QTest::keyClick(f.canvas.get(), Qt::Key_Right);
    QTest::keyClick(f.canvas.get(), Qt::Key_Down);
    EXPECT_DOUBLE_EQ(f.canvas->liveViewport().x, start.x - 40);
    EXPECT_DOUBLE_EQ(f.canvas->liveViewport().y, start.y - 40);
    QTest::keyClick(f.canvas.get(), Qt::Key_PageUp);
    const double page = f.surface()->height() * 0.9;
    EXPECT_DOUBLE_EQ(f.canvas->liveViewport().y, start.y - 40 + page);
    ASSERT_TRUE(waitUntil([&] {
        const auto saved = f.store.state().viewportByBoard.find(f.home);
        return saved && saved->x == start.x - 40;
    }));
}

TEST(CanvasView, LinksDraggedFromABrowserAreRefusedFilesAreTaken)
{
    CanvasFixture f;
    auto enter = [&](const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent event({200, 200}, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(f.surface(), &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(enter({QUrl(QStringLiteral("https://example.com/page"))}));
    EXPECT_TRUE(enter({QUrl::fromLocalFile(QStringLiteral("/tmp/picture.png"))}));
}
