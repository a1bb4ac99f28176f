#include "menu_fixture.h"

#include "cards/file/file_actions.h"
#include "cards/menu/card_menu.h"
#include "cards/menu/relative_time.h"
#include "document/node_types.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

QStringList itemIds(const MenuModel& model)
{
    QStringList ids;
    for (const MenuSection& s : model.sections)
        for (const MenuItem& i : s.items)
            ids << i.id;
    return ids;
}

CanvasMenuRequest cardsOf(const QString& board, const QStringList& ids)
{
    return {CanvasMenuRequest::Kind::nodes, board, ids, {}};
}

AddNodeOptions imageData(bool hidden)
{
    AddNodeOptions o;
    DataPatch d;
    d.assetId = std::optional<QString>(QStringLiteral("pic"));
    d.hidden = hidden;
    o.data = d;
    return o;
}

struct ModelFixture : MenuFixture {
    CardMenuActions actions()
    {
        CardMenuActions a;
        a.store = &store;
        a.styles = styles;
        a.keys = KeyNames::Words;
        a.openFile = [](const FileData&) {};
        a.saveFile = [](const FileData&) {};
        a.now = QDateTime::currentDateTimeUtc();
        a.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        return a;
    }
    MenuModel cardMenu(const QStringList& ids, QString board = {})
    {
        return buildMenuModel(store.state(), cardsOf(board.isEmpty() ? home : board, ids), actions());
    }
};

} // namespace

TEST(CardMenuModel, SingleNoteHasEveryBoardSectionWithShortcuts)
{
    ModelFixture f;
    const QString note = f.add(NodeType::text, {0, 0});
    const MenuModel m = f.cardMenu({note});
    EXPECT_EQ(itemIds(m), QStringList({"cut", "copy", "duplicate", "delete", "edit", "copy-style",
                                       "paste-style", "group", "frame", "lock", "front", "back"}));
    EXPECT_EQ(m.item("cut")->shortcut, "Ctrl+X");
    EXPECT_EQ(m.item("copy-style")->shortcut, "Ctrl+Alt+C");
    EXPECT_EQ(m.item("delete")->shortcut, "Del");
    EXPECT_EQ(m.item("edit")->shortcut, "Return");
    EXPECT_TRUE(m.item("delete")->danger);
    EXPECT_EQ(m.item("edit")->label, "Edit");
    EXPECT_EQ(m.item("lock")->label, "Lock Position");
    EXPECT_TRUE(m.item("paste-style")->disabled); // nothing held yet
    EXPECT_EQ(m.footer, "Created just now");

    CardMenuActions mac = f.actions();
    mac.keys = KeyNames::Symbols;
    const MenuModel onMac = buildMenuModel(f.store.state(), cardsOf(f.home, {note}), mac);
    EXPECT_EQ(onMac.item("copy")->shortcut, "⌘C");
    EXPECT_EQ(onMac.item("paste-style")->shortcut, "⌥⌘V");
    EXPECT_EQ(onMac.item("delete")->shortcut, "⌫");
    EXPECT_EQ(onMac.item("edit")->shortcut, "↩");

    // Locked: the item unlocks; a card gone from the board opens nothing.
    f.store.setNodesLocked(f.home, {note}, true);
    EXPECT_EQ(f.cardMenu({note}).item("lock")->label, "Unlock Position");
    EXPECT_TRUE(f.cardMenu({QStringLiteral("gone")}).empty());
}

TEST(CardMenuModel, EditLabelFollowsTheKind)
{
    ModelFixture f;
    const struct {
        NodeType type;
        const char* label; // null: no edit item
    } cases[] = {
        {NodeType::text, "Edit"},
        {NodeType::title, "Edit"},
        {NodeType::todo, "Edit"},
        {NodeType::url, "Edit"},
        {NodeType::board, "Rename"},
        {NodeType::column, "Rename"},
        {NodeType::drawing, "Edit drawing"},
        {NodeType::image, nullptr},
        {NodeType::file, nullptr},
        {NodeType::frame, nullptr},
        {NodeType::shape, nullptr},
        {NodeType::line, nullptr},
    };
    for (const auto& c : cases) {
        const QString id = f.add(c.type, {0, 0});
        const MenuItem* edit = f.cardMenu({id}).item(QStringLiteral("edit"));
        if (c.label) {
            ASSERT_TRUE(edit) << nodeTypeName(c.type).toStdString();
            EXPECT_EQ(edit->label, QString::fromUtf8(c.label));
            EXPECT_EQ(edit->shortcut, "Return");
        } else {
            EXPECT_FALSE(edit) << nodeTypeName(c.type).toStdString();
        }
    }
    // Two cards: no edit item at all, and the footer counts them.
    const QString a = f.add(NodeType::text, {0, 0}), b = f.add(NodeType::text, {200, 0});
    const MenuModel two = f.cardMenu({a, b});
    EXPECT_FALSE(two.item("edit"));
    EXPECT_FALSE(two.item("copy-style"));
    EXPECT_EQ(two.footer, "2 cards selected");
}

TEST(CardMenuModel, EditRequestsFocusAndDrawingsGoToDrawingMode)
{
    ModelFixture f;
    const QString note = f.add(NodeType::text, {0, 0});
    const QString drawing = f.add(NodeType::drawing, {300, 0});
    f.cardMenu({note}).item("edit")->run();
    EXPECT_EQ(static_cast<BoxCard*>(f.canvas->cardView(note))->editRequests, 1);

    QString editedBoard, editedNode;
    CardMenuActions a = f.actions();
    a.editDrawing = [&](const QString& board, const QString& node) {
        editedBoard = board;
        editedNode = node;
    };
    buildMenuModel(f.store.state(), cardsOf(f.home, {drawing}), a).item("edit")->run();
    EXPECT_EQ(editedBoard, f.home);
    EXPECT_EQ(editedNode, drawing);
}

TEST(CardMenuModel, HidePictureLabelsFollowTheImages)
{
    ModelFixture f;
    const QString shown = f.add(NodeType::image, {0, 0}, imageData(false));
    const QString hidden = f.add(NodeType::image, {200, 0}, imageData(true));
    const QString hidden2 = f.add(NodeType::image, {400, 0}, imageData(true));
    const QString empty = f.add(NodeType::image, {600, 0}); // no picture yet

    const MenuModel one = f.cardMenu({shown});
    ASSERT_TRUE(one.item("hide"));
    EXPECT_EQ(one.item("hide")->label, "Hide picture");
    EXPECT_EQ(one.item("hide")->shortcut, "Shift+H");
    EXPECT_EQ(f.cardMenu({shown, hidden}).item("hide")->label, "Hide pictures");
    EXPECT_EQ(f.cardMenu({hidden, hidden2}).item("hide")->label, "Show pictures");
    EXPECT_EQ(f.cardMenu({hidden, empty}).item("hide")->label, "Show picture");
    EXPECT_FALSE(f.cardMenu({empty}).item("hide"));

    // Hide pictures hides both; run again from a fresh menu, both show.
    f.cardMenu({shown, hidden}).item("hide")->run();
    EXPECT_TRUE(f.node(shown)->dataAs<ImageData>()->hidden);
    EXPECT_TRUE(f.node(hidden)->dataAs<ImageData>()->hidden);
    f.cardMenu({shown, hidden}).item("hide")->run();
    EXPECT_FALSE(f.node(shown)->dataAs<ImageData>()->hidden);
    EXPECT_FALSE(f.node(hidden)->dataAs<ImageData>()->hidden);
}

TEST(CardMenuModel, CardInsideAColumnHasNoGroupingLockOrOrder)
{
    ModelFixture f;
    const QString column = f.add(NodeType::column, {0, 0});
    const QString columnBoard = f.node(column)->dataAs<ColumnData>()->boardId;
    const QString child = f.add(NodeType::text, {0, 0}, {}, columnBoard);
    const MenuModel m = f.cardMenu({child}, columnBoard);
    EXPECT_EQ(itemIds(m),
              QStringList({"cut", "copy", "duplicate", "delete", "edit", "copy-style", "paste-style"}));

    // On the board: a column cannot go into a column, but it can be framed.
    const QStringList onBoard = itemIds(f.cardMenu({column}));
    EXPECT_FALSE(onBoard.contains("group"));
    EXPECT_TRUE(onBoard.contains("frame"));
    // Only frames: nothing to frame.
    const QString frame = f.add(NodeType::frame, {500, 0});
    EXPECT_FALSE(itemIds(f.cardMenu({frame})).contains("frame"));
}

TEST(CardMenuModel, StyleItemsFollowTheHeldStyle)
{
    ModelFixture f;
    const QString shape = f.add(NodeType::shape, {0, 0});
    const QString note = f.add(NodeType::text, {200, 0});
    const QString image = f.add(NodeType::image, {400, 0});

    // Images have no style to paste: no Paste Style at all.
    EXPECT_FALSE(f.cardMenu({image}).item("paste-style"));

    // Copy Style from the shape, then a selection of notes only: Paste Style is disabled.
    f.cardMenu({shape}).item("copy-style")->run();
    ASSERT_TRUE(f.styles->style());
    EXPECT_EQ(f.styles->style()->kind, NodeType::shape);
    EXPECT_TRUE(f.cardMenu({note}).item("paste-style")->disabled);
    EXPECT_FALSE(f.cardMenu({note, shape}).item("paste-style")->disabled);

    // A drawing whose strokes have different colours has no style to copy.
    AddNodeOptions o;
    DataPatch d;
    d.strokes = std::vector<Stroke>{{QStringLiteral("#111111"), 4, {0, 0, 10, 10}},
                                    {QStringLiteral("#e03131"), 4, {0, 10, 10, 0}}};
    o.data = d;
    const QString mixed = f.add(NodeType::drawing, {600, 0}, o);
    const MenuModel m = f.cardMenu({mixed});
    EXPECT_FALSE(m.item("copy-style"));
    EXPECT_TRUE(m.item("paste-style"));
}

TEST(CardMenuModel, FileCardsOfferOpenAndSaveACopy)
{
    ModelFixture f;
    const QByteArray bytes("quarterly numbers");
    ASSERT_TRUE(f.assets.putSync(QStringLiteral("doc1"), {bytes, QStringLiteral("application/pdf")}));
    AddNodeOptions o;
    DataPatch d;
    d.assetId = std::optional<QString>(QStringLiteral("doc1"));
    d.name = QStringLiteral("photo.jpeg");
    d.mime = QStringLiteral("image/jpeg");
    o.data = d;
    const QString file = f.add(NodeType::file, {0, 0}, o);
    const QString empty = f.add(NodeType::file, {400, 0});
    EXPECT_FALSE(f.cardMenu({empty}).item("open"));

    // Through the real commands the application installs.
    f.canvas->setFocus();
    f.rightClick(f.at({10, 10}));
    ASSERT_TRUE(f.view().isOpen());
    ASSERT_TRUE(f.view().itemButton("open"));
    EXPECT_EQ(f.view().itemButton("download")->text(), "Save a copy…");
    f.view().itemButton("open")->click();
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened[0], f.assets.pathSync(QStringLiteral("doc1")).value());

    const QString target = f.tmp.filePath(QStringLiteral("copy.jpeg"));
    f.saveAnswer = target;
    f.rightClick(f.at({10, 10}));
    f.view().itemButton("download")->click();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(target); }));
    EXPECT_EQ(readFile(target), bytes);
    ASSERT_EQ(f.saveRequests.size(), 1u);
    EXPECT_EQ(f.saveRequests[0].defaultPath, "photo.jpeg");
    EXPECT_EQ(f.saveRequests[0].filterName, "JPEG");
    EXPECT_EQ(f.saveRequests[0].extensions, QStringList{"jpeg"});
}

TEST(FileActions, SaveFiltersAndMissingBytes)
{
    MenuFixture f;
    std::vector<SaveRequest> asked;
    FileHost host;
    host.chooseSavePath = [&](const SaveRequest& r) -> std::optional<QString> {
        asked.push_back(r);
        return std::nullopt; // cancelled
    };
    host.writeFile = [](const QString&, const QByteArray&) -> std::expected<void, QString> {
        ADD_FAILURE() << "a cancelled dialog writes nothing";
        return {};
    };
    host.openPath = [](const QString&) -> std::expected<void, QString> {
        ADD_FAILURE() << "nothing to open";
        return {};
    };
    EXPECT_FALSE(saveBytesAs("x", QStringLiteral("README"), host));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].filterName.isEmpty());
    EXPECT_TRUE(asked[0].extensions.isEmpty());

    LogCapture log;
    FileData missing;
    missing.assetId = QStringLiteral("nowhere");
    missing.name = QStringLiteral("gone.pdf");
    openFileWithSystem(missing, f.assets, host);
    std::optional<bool> saved;
    saveFileCopy(missing, f.assets, host, [&](bool s) { saved = s; });
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    EXPECT_FALSE(*saved);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(log.lines().count(QStringLiteral("[pinora] file bytes are missing gone.pdf")), 2);
}

TEST(CardMenuModel, PaneMenuOffersPasteSelectAllAndAddHere)
{
    ModelFixture f;
    const CanvasMenuRequest pane{CanvasMenuRequest::Kind::pane, f.home, {}, {300, 200}};
    MenuModel m = buildMenuModel(f.store.state(), pane, f.actions());
    EXPECT_EQ(itemIds(m),
              QStringList({"paste", "select-all", "add-text", "add-todo", "add-title", "add-url", "add-board",
                           "add-column", "add-frame", "add-shape", "add-line", "add-drawing"}));
    ASSERT_EQ(m.sections.size(), 2u);
    EXPECT_EQ(m.sections[1].title, "Add here");
    QStringList labels;
    for (const MenuItem& i : m.sections[1].items)
        labels << i.label;
    EXPECT_EQ(labels, QStringList({"Note", "To-do", "Title", "Link", "Board", "Column", "Frame", "Shape",
                                   "Line", "Drawing"}));
    EXPECT_TRUE(m.footer.isEmpty());
    EXPECT_TRUE(m.item("paste")->disabled);
    EXPECT_TRUE(m.item("select-all")->disabled);
    EXPECT_TRUE(m.item("add-drawing")->disabled); // no drawing mode installed

    m.item("add-shape")->run();
    ASSERT_EQ(f.cards().size(), 1u);
    EXPECT_EQ(f.cards()[0]->type, NodeType::shape);

    int drawings = 0;
    CardMenuActions a = f.actions();
    a.startDrawing = [&] { ++drawings; };
    m = buildMenuModel(f.store.state(), pane, a);
    EXPECT_FALSE(m.item("select-all")->disabled);
    m.item("add-drawing")->run();
    EXPECT_EQ(drawings, 1);
    EXPECT_EQ(f.cards().size(), 1u);

    // Copied cards make Paste available; it pastes at the pane's point.
    f.store.copyNodes(f.home, {f.cards()[0]->id});
    m = buildMenuModel(f.store.state(), pane, a);
    ASSERT_FALSE(m.item("paste")->disabled);
    m.item("paste")->run();
    ASSERT_EQ(f.cards().size(), 2u);
    const Node& pasted = *f.cards()[1];
    EXPECT_EQ(pasted.position.x + pasted.width.value_or(defaultSize(NodeType::shape).width) / 2, 300);
}

TEST(RelativeTime, FooterWording)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QDateTime now =
        QDateTime::fromString(QStringLiteral("2026-06-15T12:00:00.000Z"), Qt::ISODateWithMs);
    const auto ago = [&](qint64 seconds) { return now.addSecs(-seconds).toString(Qt::ISODateWithMs); };
    const struct {
        QString created;
        const char* shown;
    } cases[] = {
        {ago(59), "just now"},
        {ago(5 * 60), "5 minutes ago"},
        {ago(3 * 3600), "3 hours ago"},
        {ago(26 * 3600), "yesterday"},
        {ago(3 * 86400), "3 days ago"},
        {QStringLiteral("2025-03-03T12:00:00.000Z"), "Mar 3, 2025"},
        {QStringLiteral("2026-03-03T12:00:00.000Z"), "Mar 3"},
        {QStringLiteral("not a date"), "not a date"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeTime(c.created, now, en), QString::fromUtf8(c.shown)) << c.created.toStdString();
}

TEST(CardMenuView, OpensFromTheCanvasAndKeepsInsideTheWindow)
{
    MenuFixture f;
    const QString a = f.add(NodeType::text, {100, 100});
    const QString b = f.add(NodeType::text, {300, 100});
    f.store.selectNodes(f.home, {a, b});

    // Right-click on a selected card: the menu for both, at the pointer.
    const QPoint p = f.at({120, 120});
    f.rightClick(p);
    ASSERT_TRUE(f.view().isOpen());
    EXPECT_EQ(f.view().accessibleName(), "Card actions");
    EXPECT_EQ(f.view().footerText(), "2 cards selected");
    EXPECT_EQ(f.view().pos(), f.window->mapFromGlobal(f.surface()->mapToGlobal(p)));
    EXPECT_GE(f.view().width(), CardMenuView::kMinWidth);
    ASSERT_TRUE(f.menu().menus().menu());
    EXPECT_EQ(f.menu().menus().menu()->target.ids, QStringList({a, b}));

    // At the bottom-right corner it moves up and left to stay 8 pixels inside.
    f.view().dismiss();
    f.store.selectNodes(f.home, {a});
    f.menu().open(cardsOf(f.home, {a}), f.window->mapToGlobal(QPoint(895, 695)));
    ASSERT_TRUE(f.view().isOpen());
    const QRect r = f.view().geometry();
    EXPECT_EQ(r.right() + 1, 900 - 8);
    EXPECT_EQ(r.bottom() + 1, 700 - 8);
    EXPECT_EQ(f.view().footerText(), "Created just now");

    // The pane menu on empty canvas opens at the release of a right click that did not move.
    f.view().dismiss();
    f.rightClick(f.at({700, 500}));
    ASSERT_TRUE(f.view().isOpen());
    EXPECT_TRUE(f.view().itemButton("add-text"));

    // While drawing, neither menu opens: a sketch in progress is never one click from being lost.
    f.view().dismiss();
    f.canvas->setDrawingMode(true);
    for (const QPoint at : {f.at({700, 500}), p}) {
        f.rightClick(at);
        EXPECT_FALSE(f.view().isOpen());
        EXPECT_FALSE(f.menu().menus().menu());
    }
}

TEST(CardMenuView, KeyboardMovesOverEnabledItemsAndActivates)
{
    MenuFixture f;
    // On an empty board Paste and Select all are disabled (and Drawing without drawing mode).
    f.rightClick(f.at({400, 300}));
    ASSERT_TRUE(f.view().isOpen());
    // On the next frame the first enabled item has the keyboard.
    ASSERT_TRUE(waitUntil([&] { return f.view().itemButton("add-text")->hasFocus(); }));
    f.key(Qt::Key_Up); // wraps around to the last enabled item
    EXPECT_TRUE(f.view().itemButton("add-line")->hasFocus());
    f.key(Qt::Key_Down);
    EXPECT_TRUE(f.view().itemButton("add-text")->hasFocus());
    f.key(Qt::Key_Down);
    EXPECT_TRUE(f.view().itemButton("add-todo")->hasFocus());
    f.key(Qt::Key_End);
    EXPECT_TRUE(f.view().itemButton("add-line")->hasFocus());
    f.key(Qt::Key_Home);
    EXPECT_TRUE(f.view().itemButton("add-text")->hasFocus());

    // Shortcuts of the window stay out of the menu: Ctrl+A selects nothing here.
    const QString card = f.add(NodeType::text, {0, 0});
    f.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(f.node(card)->selected);

    // Enter closes the menu and then adds a note where the menu was asked for.
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Return);
    EXPECT_FALSE(f.view().isOpen());
    EXPECT_FALSE(f.menu().menus().menu());
    ASSERT_EQ(f.cards().size(), 2u);
    EXPECT_EQ(f.cards()[1]->type, NodeType::todo);

    // With cards on the board Select all comes first; Space runs it.
    f.rightClick(f.at({700, 550}));
    ASSERT_TRUE(waitUntil([&] {
        return f.view().itemButton("paste") && !f.view().itemButton("paste")->hasFocus() &&
               f.view().itemButton("select-all")->hasFocus();
    }));
    f.key(Qt::Key_Space);
    EXPECT_FALSE(f.view().isOpen());
    EXPECT_EQ(selectedIds(f.cards()).size(), 2);

    // Escape closes without running anything; the canvas has the keyboard back.
    f.rightClick(f.at({700, 550}));
    ASSERT_TRUE(waitUntil([&] { return f.view().isAncestorOf(QApplication::focusWidget()); }));
    f.key(Qt::Key_Escape);
    EXPECT_FALSE(f.view().isOpen());
    EXPECT_EQ(QApplication::focusWidget(), f.canvas);
    EXPECT_EQ(f.cards().size(), 2u);
}

TEST(CardMenuView, ClosesOnDragZoomWheelOutsidePressAndBoardChange)
{
    MenuFixture f;
    const QString card = f.add(NodeType::text, {100, 100});
    const auto openOnCard = [&] {
        f.rightClick(f.at({120, 120}));
        ASSERT_TRUE(f.view().isOpen());
    };

    openOnCard();
    // A secondary click inside the menu does nothing.
    QAbstractButton* cut = f.view().itemButton("cut");
    QTest::mouseClick(cut, Qt::RightButton);
    EXPECT_TRUE(f.view().isOpen());
    EXPECT_TRUE(f.node(card)); // not cut

    // A press outside: closed.
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, f.at({700, 500}));
    EXPECT_FALSE(f.view().isOpen());

    // A card drag starts: closed.
    openOnCard();
    f.interaction->cardDrag().start({card}, f.at({150, 120}), {});
    EXPECT_FALSE(f.view().isOpen());
    f.interaction->cardDrag().stop(f.at({150, 120}));

    // Escape before the menu took the keyboard.
    openOnCard();
    QTest::keyClick(f.canvas, Qt::Key_Escape);
    EXPECT_FALSE(f.view().isOpen());

    openOnCard();
    f.canvas->zoomIn();
    EXPECT_FALSE(f.view().isOpen());

    openOnCard();
    QWheelEvent wheel(QPointF(5, 5), f.view().mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                      {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.view().itemButton("copy"), &wheel);
    EXPECT_FALSE(f.view().isOpen());

    openOnCard();
    f.window->resize(880, 690);
    EXPECT_FALSE(f.view().isOpen());

    openOnCard();
    const QString other = f.add(NodeType::board, {400, 400});
    f.store.switchBoard(f.node(other)->dataAs<BoardData>()->boardId);
    EXPECT_FALSE(f.view().isOpen());
    EXPECT_FALSE(f.menu().menus().menu());
}

TEST(CardMenuView, CutFromTheMenuPutsTheTextOnTheSystemClipboard)
{
    MenuFixture f;
    AddNodeOptions o;
    DataPatch d;
    d.html = QStringLiteral("<p>first idea</p>");
    o.data = d;
    const QString note = f.add(NodeType::text, {100, 100}, o);
    f.rightClick(f.at({120, 120}));
    f.view().itemButton("cut")->click();
    EXPECT_FALSE(f.view().isOpen());
    EXPECT_FALSE(f.node(note));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first idea");
    EXPECT_EQ(f.clipboard().lastWrittenText(), "first idea");
}
