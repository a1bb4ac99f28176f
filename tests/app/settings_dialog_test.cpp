// The settings dialog in the running front end, driven by real key presses and clicks: how it
// opens and closes, what keys it keeps from the window, the choices that apply at once, the
// Backup and Import sections end to end, and its look measured on a grab.
// Set PINORA_GRAB_DIR to keep the grab as a PNG file for a look by eye.

#include "common/test_util.h"
#include "io/backup_fixture.h"
#include "io/preview_fixture.h"

#include "app/about_section.h"
#include "app/backup_section.h"
#include "app/dialog_button.h"
#include "app/front_end.h"
#include "app/header_bar.h"
#include "app/import_section.h"
#include "app/root_view.h"
#include "app/settings_controls.h"
#include "app/settings_dialog.h"
#include "canvas/canvas_view.h"
#include "canvas/notice_store.h"
#include "canvas/palette/tool_palette.h"
#include "canvas/palette/tool_payload.h"
#include "canvas/theme.h"
#include "document/board_store.h"
#include "document/selectors.h"
#include "document/undo_history.h"
#include "host/http_service.h"
#include "host/main_window.h"
#include "io/backup/backup_export.h"
#include "io/zip/zip_writer.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

using namespace pinora;
using namespace pinora::test;

namespace {

const QString assetA = QStringLiteral("aaaaaaaa-1111-4e5e-9a4c-3d2f1e0a9b8c");

// The host with a save dialog the test answers.
class DialogHost : public LocalHostServices {
public:
    using LocalHostServices::LocalHostServices;
    std::optional<QString> saveAnswer;
    QList<SaveDialogOptions> saveAsked;
    std::optional<QString> saveDialog(const SaveDialogOptions& options) override
    {
        saveAsked << options;
        return saveAnswer;
    }
};

struct App {
    QTemporaryDir tmp;
    QString data = tmp.filePath("data/com.pinora.app");
    DialogHost host{{{BaseDirectory::AppData, data},
                     {BaseDirectory::AppLocalData, data},
                     {BaseDirectory::AppConfig, tmp.filePath("config")},
                     {BaseDirectory::AppCache, tmp.filePath("cache")},
                     {BaseDirectory::AppLog, tmp.filePath("log")}}};
    MainWindow window{tmp.filePath("config/.window-state.json")};
    NetworkHttpService http; // for the update check's About section, when a test asks for it
    FrontEnd front{host, window};
    QString pickAnswer;
    QList<OpenFileRequest> picked;
    QStringList statuses; // every text the status lines showed

    explicit App(bool withUpdates = false)
    {
        if (withUpdates)
            front.setUpdateHost(
                {.http = &http, .manifestUrl = QStringLiteral("http://127.0.0.1:9/latest.json")});
        front.start();
        window.resize(1280, 820);
        window.restoreAndShow();
        window.resize(1280, 820);
        QApplication::setActiveWindow(&window);
        dialog().setFilePicker([this](const OpenFileRequest& request) {
            picked << request;
            return pickAnswer;
        });
        QObject::connect(&dialog().backupSession(), &BackupSession::statusChanged,
                         [this](const QString& s) { statuses << s; });
        spin(50);
    }
    SettingsDialog& dialog() const { return *front.settingsDialog(); }
    BoardStore& board() const { return front.boardStore(); }
    QToolButton* gear() const { return front.rootView()->header().settingsButton(); }
    void openByGear()
    {
        QTest::mouseClick(gear(), Qt::LeftButton);
        ASSERT_TRUE(dialog().isOpen());
    }
    // A key as the keyboard sends it: to the widget holding the focus.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, k, mods);
    }
    QString focusName() const
    {
        QWidget* focus = QApplication::focusWidget();
        return focus ? QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name) : QString();
    }
    QString addNote()
    {
        AddNodeOptions o;
        o.focus = false;
        return board().addNode(board().state().currentBoardId, NodeType::text, {100, 100}, o);
    }
    bool settle()
    {
        return waitUntil([this] { return !dialog().backupSession().busy(); }, 20000);
    }
};

QAccessible::State accessibleState(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object)->state();
}

QByteArray pngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QJsonObject withoutViews(const QByteArray& savedState)
{
    QJsonObject o = QJsonDocument::fromJson(savedState).object();
    o.remove(QStringLiteral("viewportByBoard"));
    return o;
}

} // namespace

TEST(SettingsDialog, OpensFromTheGearAndClosesByEscapeCloseButtonAndOutsidePress)
{
    App app;
    EXPECT_EQ(app.gear()->accessibleName(), "Settings");
    EXPECT_EQ(app.gear()->toolTip(), "Settings");
    EXPECT_TRUE(accessibleState(app.gear()).hasPopup);
    EXPECT_FALSE(accessibleState(app.gear()).expanded);
    EXPECT_FALSE(app.dialog().isOpen());

    // A selected card and the dialog over it: Escape closes the dialog, nothing behind hears it.
    const QString note = app.addNote();
    app.board().selectNodes(app.board().state().currentBoardId, {note});
    app.openByGear();
    EXPECT_TRUE(app.dialog().panel()->hasFocus());
    EXPECT_TRUE(accessibleState(app.gear()).expanded);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(app.dialog().panel())->role(), QAccessible::Dialog);
    EXPECT_EQ(app.dialog().closeButton()->accessibleName(), "Close settings");
    EXPECT_EQ(app.dialog().closeButton()->toolTip(), "Close");
    app.key(Qt::Key_Escape);
    EXPECT_FALSE(app.dialog().isOpen());
    EXPECT_FALSE(accessibleState(app.gear()).expanded);
    ASSERT_TRUE(currentSelection(app.board().state()));
    EXPECT_EQ(currentSelection(app.board().state())->ids, QStringList{note});

    // Presses on the panel keep it open, a press beside it closes it; so does the close button.
    app.openByGear();
    QTest::mouseClick(app.dialog().heading(), Qt::LeftButton);
    EXPECT_TRUE(app.dialog().isOpen());
    QTest::mouseClick(&app.dialog(), Qt::LeftButton, {}, QPoint(8, 400));
    EXPECT_FALSE(app.dialog().isOpen());
    app.openByGear();
    QTest::mouseClick(app.dialog().closeButton(), Qt::LeftButton);
    EXPECT_FALSE(app.dialog().isOpen());
}

TEST(SettingsDialog, TabGoesRoundItsOwnControlsAndKeysNeverReachTheWindow)
{
    App app;
    const QString note = app.addNote();
    const QString boardId = app.board().state().currentBoardId;
    app.board().selectNodes(boardId, {note});
    const QByteArray before = savedStateJson(app.board().state());
    app.openByGear();

    // Reset is disabled with the first order, so Tab passes it; each radio group is one stop.
    QStringList order;
    for (int i = 0; i < 9; ++i) {
        app.key(Qt::Key_Tab);
        order << app.focusName();
    }
    EXPECT_EQ(order, (QStringList{"Close settings", "Grey", "Dots", "Left", "Show icons only",
                                  "Import from Milanote\u2026", "Export backup\u2026", "Restore backup\u2026",
                                  "Close settings"}));
    app.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(app.focusName(), "Restore backup\u2026");

    // Undo, select all, duplicate, delete: the window's shortcuts hear none of them.
    for (auto [k, mods] :
         {std::pair{Qt::Key_Z, Qt::ControlModifier}, std::pair{Qt::Key_A, Qt::ControlModifier},
          std::pair{Qt::Key_D, Qt::ControlModifier}, std::pair{Qt::Key_Delete, Qt::NoModifier},
          std::pair{Qt::Key_BracketLeft, RootView::commandModifier()}})
        app.key(k, mods);
    // A key aimed outside the panel is stopped and the focus comes back.
    QTest::keyClick(app.front.rootView()->canvas().viewport(), Qt::Key_Delete);
    EXPECT_TRUE(app.dialog().panel()->hasFocus());
    EXPECT_TRUE(app.dialog().isOpen());
    EXPECT_EQ(savedStateJson(app.board().state()), before);
    EXPECT_EQ(currentSelection(app.board().state())->ids, QStringList{note});
}

TEST(SettingsDialog, EveryChoiceAppliesAtOnceInCanvasAndPalette)
{
    App app;
    app.openByGear();
    RadioGroup& swatches = *app.dialog().backgroundGroup();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&swatches)->role(), QAccessible::Grouping);
    EXPECT_EQ(swatches.accessibleName(), "Background colour");
    QStringList names;
    for (RadioOption* o : swatches.options())
        names << o->accessibleName() + " " + o->value();
    EXPECT_EQ(names, (QStringList{"Grey #ececec", "White #ffffff", "Lavender #e9dffc", "Green #e1f2d1",
                                  "Yellow #fcf0bf", "Blue #d8e2f7", "Coral #fbdcd8", "Teal #d5efe9",
                                  "Slate #e2e5eb", "Sand #efe6d6"}));

    // White by the mouse: the setting, the canvas colour and its grid change on the spot.
    const QColor gridBefore = app.front.canvasTheme().grid();
    RadioOption* white = swatches.option("#ffffff");
    QTest::mouseClick(white, Qt::LeftButton, {}, white->rect().center());
    EXPECT_EQ(app.front.settings().settings().canvasBackground, "#ffffff");
    EXPECT_EQ(app.front.canvasTheme().canvas(), QColor("#ffffff"));
    EXPECT_NE(app.front.canvasTheme().grid(), gridBefore);
    EXPECT_TRUE(white->isChecked());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(white)->role(), QAccessible::RadioButton);
    EXPECT_TRUE(accessibleState(white).checked);
    // Arrow keys move the choice along the group.
    white->setFocus();
    app.key(Qt::Key_Right);
    EXPECT_EQ(app.front.settings().settings().canvasBackground, "#e9dffc");
    app.key(Qt::Key_Home);
    EXPECT_EQ(app.front.settings().settings().canvasBackground, "#ececec");

    struct Case {
        RadioGroup* group;
        QString value;
        std::function<bool()> applied;
    };
    ToolPalette& palette = *app.front.toolPalette();
    const Case cases[] = {
        {app.dialog().patternGroup(), "none",
         [&] { return app.front.canvasTheme().pattern() == theme::CanvasPattern::None; }},
        {app.dialog().positionGroup(), "top", [&] { return palette.width() > palette.height(); }},
        {app.dialog().positionGroup(), "bottom",
         [&] { return palette.geometry().bottom() > app.front.rootView()->height() - 100; }},
    };
    for (const Case& c : cases) {
        RadioOption* option = c.group->option(c.value);
        QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
        EXPECT_EQ(c.group->value(), c.value);
        EXPECT_TRUE(c.applied()) << c.value.toStdString();
    }
    QTest::mouseClick(app.dialog().iconsOnlySwitch(), Qt::LeftButton);
    EXPECT_TRUE(app.front.settings().settings().toolbarIconsOnly);
    EXPECT_EQ(palette.toolButton(NodeType::text)->size(), ToolPalette::kIconOnlySize);

    // A colour from elsewhere (a restored backup) that no swatch has: none shows as chosen, and
    // Tab reaches the group at its first swatch.
    app.front.settings().update(SettingsPatch{.canvasBackground = QStringLiteral("#123456")});
    EXPECT_EQ(swatches.value(), QString());
    EXPECT_TRUE(swatches.options().first()->focusPolicy() & Qt::TabFocus);
}

TEST(SettingsDialog, ResetIsDisabledWhileTheOrderIsTheFirstOne)
{
    App app;
    app.openByGear();
    QPushButton* reset = app.dialog().resetButton();
    EXPECT_FALSE(reset->isEnabled());
    ToolPalette& palette = *app.front.toolPalette();
    // A tool dragged along the palette, as a drag delivers it to the tool under the pointer.
    auto dragNoteOntoTitle = [&] {
        std::unique_ptr<QMimeData> note(makeToolPayload(NodeType::text));
        QWidget* target = palette.toolButton(NodeType::title);
        const QPoint at(10, target->height() - 4);
        QDragEnterEvent enter(at, Qt::MoveAction, note.get(), Qt::LeftButton, {});
        static_cast<QObject*>(target)->event(&enter);
        QDragMoveEvent move(at, Qt::MoveAction, note.get(), Qt::LeftButton, {});
        static_cast<QObject*>(target)->event(&move);
        QDropEvent drop(at, Qt::MoveAction, note.get(), Qt::LeftButton, {});
        static_cast<QObject*>(target)->event(&drop);
    };
    dragNoteOntoTitle();
    ASSERT_NE(app.front.settings().settings().toolbarOrder, Settings::defaultToolOrder());
    EXPECT_TRUE(reset->isEnabled());
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(app.front.settings().settings().toolbarOrder, Settings::defaultToolOrder());
    EXPECT_FALSE(reset->isEnabled());
    dragNoteOntoTitle();
    EXPECT_TRUE(reset->isEnabled());
}

TEST(BackupSection, ExportThenRestoreThatFileThroughTheDialog)
{
    QTemporaryDir out;
    const QString zip = out.filePath("pinora-backup.zip");
    QByteArray exportedDocument;
    {
        App from;
        from.front.assets().putSync(assetA, Blob{pngBytes(8, 6), QStringLiteral("image/png")});
        from.board().replaceState(stateFrom(
            boardState(imageCard("n1", assetA) + "," + card("n2", "text", R"({"html":"<p>Hello</p>"})"))));
        from.front.settings().update(SettingsPatch{.canvasBackground = QStringLiteral("#123456")});
        from.host.saveAnswer = zip;
        from.openByGear();
        exportedDocument = savedStateJson(from.board().state());
        BackupSection& section = *from.dialog().backupSection();
        QTest::mouseClick(section.exportButton(), Qt::LeftButton);
        EXPECT_FALSE(section.exportButton()->isEnabled());
        EXPECT_FALSE(section.restoreButton()->isEnabled());
        ASSERT_TRUE(from.settle());
        ASSERT_EQ(from.host.saveAsked.size(), 1);
        EXPECT_TRUE(from.host.saveAsked[0].defaultPath.startsWith("pinora-backup-"));
        EXPECT_EQ(from.host.saveAsked[0].filterExtensions, QStringList{"zip"});
        EXPECT_EQ(from.statuses.first(), "Packing\u2026");
        EXPECT_TRUE(from.statuses.contains("Packing images 1/1"));
        EXPECT_EQ(section.status()->text(), "Backup saved");
        EXPECT_TRUE(section.status()->isVisible());
        EXPECT_TRUE(section.exportButton()->isEnabled());
        EXPECT_TRUE(from.dialog().isOpen());
        ASSERT_TRUE(QFile::exists(zip));
    }

    App to;
    to.addNote();
    to.pickAnswer = zip;
    to.openByGear();
    BackupSection& section = *to.dialog().backupSection();
    QTest::mouseClick(section.restoreButton(), Qt::LeftButton);
    ASSERT_EQ(to.picked.size(), 1);
    EXPECT_EQ(to.picked[0].extensions, QStringList{"zip"});
    ASSERT_TRUE(waitUntil([&] { return section.confirmation()->isVisible(); }));
    EXPECT_FALSE(section.exportButton()->isVisible());
    EXPECT_TRUE(
        section.summary()->text().startsWith("This backup holds 1 boards, 2 cards and 1 images, exported "));
    EXPECT_TRUE(section.summary()->text().endsWith("."));
    EXPECT_EQ(section.warning()->text(),
              "Restoring replaces everything on this device: 1 boards and their cards and images.");
    EXPECT_TRUE(section.replaceButton()->isEnabled());

    QByteArray restoredDocument;
    QObject::connect(&to.dialog().backupSession(), &BackupSession::restored,
                     [&] { restoredDocument = savedStateJson(to.board().state()); });
    QTest::mouseClick(section.replaceButton(), Qt::LeftButton);
    EXPECT_FALSE(section.replaceButton()->isEnabled());
    EXPECT_FALSE(section.cancelButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !to.dialog().isOpen(); }, 20000));
    // The canvas may settle the restored view to the window afterwards; the rest is as exported.
    EXPECT_EQ(withoutViews(restoredDocument), withoutViews(exportedDocument));
    EXPECT_EQ(to.front.settings().settings().canvasBackground, "#123456");
    EXPECT_EQ(to.dialog().backgroundGroup()->value(), QString()); // no swatch is that colour
    EXPECT_TRUE(to.front.assets().getSync(assetA));
    EXPECT_FALSE(to.board().history().canUndo());
    EXPECT_TRUE(to.statuses.contains("Restoring images 1/1"));

    // Opened again, the section is back at its start.
    to.openByGear();
    EXPECT_TRUE(section.exportButton()->isVisible());
    EXPECT_FALSE(section.confirmation()->isVisible());
    EXPECT_FALSE(section.status()->isVisible());
}

// The canvas shows the backup's view of the restored board and leaves it stored as it was,
// whether the restored board is the one on screen (a backup of this device) or a new one.
TEST(BackupSection, RestoreShowsAndKeepsTheBackupsView)
{
    QTemporaryDir out;
    const QString zip = out.filePath("backup.zip");
    {
        Device source;
        source.board.replaceState(stateFrom(boardState(card("n1", "text", R"({"html":"<p>Hi</p>"})"))));
        ASSERT_TRUE(exportBackup(source.board.state(), Settings(), source.assets, zip));
    }
    const Viewport backedUp{10, 20, 1.5};
    for (const bool sameBoard : {true, false}) {
        SCOPED_TRACE(sameBoard ? "the board on screen" : "another board");
        App app;
        if (sameBoard)
            app.board().replaceState(stateFrom(boardState(card("n2", "text", R"({"html":"<p>Here</p>"})"))));
        CanvasView& canvas = app.front.rootView()->canvas();
        canvas.zoomTo(0.5, QPointF(0, 0), false);
        ASSERT_FALSE(app.board().state().viewportByBoard.value(app.board().state().currentBoardId) ==
                     backedUp);

        app.pickAnswer = zip;
        app.openByGear();
        BackupSection& section = *app.dialog().backupSection();
        QTest::mouseClick(section.restoreButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return section.confirmation()->isVisible(); }));
        QTest::mouseClick(section.replaceButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !app.dialog().isOpen(); }, 20000));
        spin(400); // longer than the canvas waits before it saves a moved view

        const State& state = app.board().state();
        EXPECT_EQ(state.currentBoardId, "h");
        EXPECT_TRUE(state.viewportByBoard.value("h") == backedUp);
        EXPECT_EQ(state.viewportByBoard.size(), 1u);
        const Viewport shown = canvas.liveViewport();
        EXPECT_TRUE(shown == backedUp) << shown.x << " " << shown.y << " " << shown.zoom;
    }
}

// Gathers what a widget is asked to paint.
class PaintedArea : public QObject {
public:
    explicit PaintedArea(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// A restore reports its progress many times a second: each report redraws the status line and
// the bar, and of the board under the dialog only what lies beneath those two.
TEST(BackupSection, ProgressRedrawsOnlyTheStatusAndTheBar)
{
    App app;
    for (int i = 0; i < 12; ++i)
        app.addNote();
    spin(600); // the new cards have settled
    app.openByGear();
    BackupSection& section = *app.dialog().backupSection();
    BackupSession& session = app.dialog().backupSession();
    // The first report shows the status line and the bar: the panel grows, and all is drawn.
    section.status()->setStatus(QStringLiteral("Restoring 1 of 40 images"));
    Q_EMIT session.progressChanged(1, 40);
    spin(100);
    ASSERT_TRUE(section.progress()->isVisible());

    QWidget* board = app.front.rootView()->canvas().viewport();
    PaintedArea under(board);
    PaintedArea status(section.status());
    PaintedArea bar(section.progress());
    for (int done = 2; done <= 40; done += 6) {
        section.status()->setStatus(QStringLiteral("Restoring %1 of 40 images").arg(done));
        Q_EMIT session.progressChanged(done, 40);
        spin(20);
    }
    EXPECT_FALSE(status.painted.isEmpty());
    EXPECT_FALSE(bar.painted.isEmpty());
    const auto onBoard = [board](QWidget* w) {
        return QRegion(QRect(w->mapTo(board->window(), QPoint()), w->size()))
            .translated(-board->mapTo(board->window(), QPoint()));
    };
    const QRegion strip = onBoard(section.status()) + onBoard(section.progress());
    EXPECT_TRUE((under.painted - strip).isEmpty())
        << "painted beyond the strip: " << (under.painted - strip).boundingRect().width() << " x "
        << (under.painted - strip).boundingRect().height();
}

// Wrapping labels remember their heights; what they answer is what QLabel itself would, for
// every text, font and width they go through.
TEST(WrappedLabel, AnswersAsQLabelThroughTextFontAndMarginChanges)
{
    WrappedLabel remembering;
    QLabel plain;
    plain.setWordWrap(true);
    const auto same = [&](const char* step) {
        for (const int width : {60, 120, 240, 60, 480, 120}) {
            SCOPED_TRACE(std::string(step) + " at " + std::to_string(width));
            EXPECT_EQ(remembering.heightForWidth(width), plain.heightForWidth(width));
        }
    };
    const auto both = [&](const std::function<void(QLabel&)>& change) {
        change(remembering);
        change(plain);
    };
    both([](QLabel& l) { l.setText(QStringLiteral("Short")); });
    same("short text");
    both([](QLabel& l) {
        l.setText(QStringLiteral("A much longer text that wraps over several lines at "
                                 "the narrower widths asked for here"));
    });
    same("long text");
    both([](QLabel& l) { l.setFont(theme::uiFont(22)); });
    same("larger font");
    both([](QLabel& l) { l.setMargin(9); });
    same("margin");
    both([](QLabel& l) { l.setIndent(30); });
    same("indent");
    both([](QLabel& l) { l.setContentsMargins(4, 8, 4, 8); });
    same("contents margins");
    both([](QLabel& l) { l.setText(QString()); });
    same("no text");
}

TEST(BackupSection, CancelledExportLeavesNoFile)
{
    App app;
    // Enough pictures that the export is still packing when Cancel is pressed.
    QByteArray cards;
    for (int i = 0; i < 400; ++i) {
        const QString id = QStringLiteral("aaaaaaaa-1111-4e5e-9a4c-%1").arg(i, 12, 10, QLatin1Char('0'));
        app.front.assets().putSync(
            id, Blob{pngBytes(4, 3) + QByteArray(64 * 1024, char(i)), QStringLiteral("image/png")});
        cards += (i ? "," : "") + imageCard(QByteArray("n" + QByteArray::number(i)).constData(), id);
    }
    app.board().replaceState(stateFrom(boardState(cards)));
    QTemporaryDir out;
    app.host.saveAnswer = out.filePath("b.zip");
    app.openByGear();
    BackupSection& section = *app.dialog().backupSection();
    QTest::mouseClick(section.exportButton(), Qt::LeftButton);
    ASSERT_TRUE(section.cancelExportButton()->isVisible());
    section.cancelExportButton()->click();
    ASSERT_TRUE(app.settle());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_FALSE(section.status()->isVisible());
    EXPECT_FALSE(section.progress()->isVisible());
    EXPECT_TRUE(section.exportButton()->isEnabled());
}

// Files that are not what they claim: the status line says why, the document stays as it was
// and the dialog can be used again at once.
TEST(SettingsDialog, BadInputLeavesTheDocumentAndTheDialogAsTheyWere)
{
    QTemporaryDir files;
    const QByteArray manifestV2 = R"({"app":"pinora","format":2})";
    writeFile(files.filePath("text.zip"), "just some text, not an archive");
    writeFile(files.filePath("newer.zip"),
              writeZip({{"manifest.json", manifestV2}, {"board.json", boardState({})}}).value());
    const QByteArray good = writeZip({{"manifest.json", QByteArray(R"({"app":"pinora","format":1})")},
                                      {"board.json", boardState({})}})
                                .value();
    writeFile(files.filePath("truncated.zip"), good.left(good.size() / 2));
    writeFile(files.filePath("nodump.json"), R"({"elements":{}})");
    writeFile(files.filePath("broken.json"), "{ not json");

    struct Case {
        const char* what;
        QString restore; // a file for Restore backup…
        QString import;  // a file for Import from Milanote…
        QString save;    // a place for Export backup…
        QString status;
        QString log;
    };
    const Case cases[] = {
        {"not a backup",
         files.filePath("text.zip"),
         {},
         {},
         "Not a ZIP file",
         "[pinora] could not read backup"},
        {"truncated archive",
         files.filePath("truncated.zip"),
         {},
         {},
         "Not a ZIP file",
         "[pinora] could not read backup"},
        {"newer backup",
         files.filePath("newer.zip"),
         {},
         {},
         "This backup was made by a newer version of Pinora",
         "[pinora] could not read backup"},
        {"missing file", files.filePath("gone.zip"), {}, {}, "", "[pinora] could not read backup"},
        {"dump without root",
         {},
         files.filePath("nodump.json"),
         {},
         "Import failed",
         "[pinora] import failed"},
        {"not JSON", {}, files.filePath("broken.json"), {}, "Import failed", "[pinora] import failed"},
        {"unreadable export", {}, files.filePath("gone.md"), {}, "Import failed", "[pinora] import failed"},
        {"save place not writable",
         {},
         {},
         files.filePath("no/such/folder/b.zip"),
         "Export failed",
         "[pinora] export failed"},
    };
    App app;
    app.addNote();
    app.openByGear();
    BackupSection& backup = *app.dialog().backupSection();
    MilanoteImportSection& import = *app.dialog().importSection();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = savedStateJson(app.board().state());
        LogCapture log;
        if (!c.restore.isEmpty()) {
            app.pickAnswer = c.restore;
            QTest::mouseClick(backup.restoreButton(), Qt::LeftButton);
        } else if (!c.import.isEmpty()) {
            app.pickAnswer = c.import;
            QTest::mouseClick(import.importButton(), Qt::LeftButton);
        } else {
            app.host.saveAnswer = c.save;
            QTest::mouseClick(backup.exportButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return !app.dialog().backupSession().busy() && !import.busy(); }));
        StatusLine* status = c.import.isEmpty() ? backup.status() : import.status();
        if (QString(c.what) == "missing file")
            EXPECT_FALSE(status->text().isEmpty()); // the system's own words
        else
            EXPECT_EQ(status->text(), c.status);
        EXPECT_TRUE(log.contains(c.log));
        EXPECT_EQ(savedStateJson(app.board().state()), before);
        EXPECT_TRUE(app.dialog().isOpen());
        EXPECT_FALSE(backup.confirmation()->isVisible());
        EXPECT_TRUE(backup.restoreButton()->isEnabled());
        EXPECT_TRUE(import.importButton()->isEnabled());
    }
}

TEST(ImportSection, MarkdownExportLandsOnTheCurrentBoardInOneUndoStep)
{
    PreviewFixture web;
    Answer picture;
    picture.headers = {{"Content-Type", "image/png"}};
    picture.body = pngBytes(40, 30);
    web.server.route("img.example", "/tram.png", picture);

    App app;
    app.dialog().importSection()->setNetwork(web.network());
    const QString home = app.board().state().currentBoardId;
    QStringList statuses;
    MilanoteImportSection& section = *app.dialog().importSection();
    EXPECT_EQ(section.importButton()->toolTip(), "Import a Milanote export (Markdown or board JSON)");
    app.pickAnswer = QStringLiteral(PINORA_TEST_DATA "/import/export.md");
    app.openByGear();
    // Every text the status line shows, however quickly the next one follows.
    QObject::connect(section.status(), &StatusLine::statusChanged, [&](const QString& s) { statuses << s; });
    QTest::mouseClick(section.importButton(), Qt::LeftButton);
    ASSERT_EQ(app.picked.size(), 1);
    EXPECT_EQ(app.picked[0].extensions, (QStringList{"md", "markdown", "json"}));
    EXPECT_FALSE(section.importButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !app.dialog().isOpen(); }, 20000));
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.first(), "Reading export\u2026");
    ASSERT_TRUE(app.front.notices().notice());
    EXPECT_EQ(app.front.notices().notice()->message, "Imported 3 boards, 13 cards");
    // The new board opened; one undo takes the whole import away.
    EXPECT_NE(app.board().state().currentBoardId, home);
    EXPECT_EQ(nodesOf(app.board().state(), home).size(), 1u);
    app.board().undo();
    app.board().switchBoard(home);
    EXPECT_EQ(nodesOf(app.board().state(), home).size(), 0u);
    EXPECT_EQ(app.board().state().boards.size(), 1u);
}

TEST(ImportSection, CancelStopsTheImportAndAddsNothing)
{
    PreviewFixture web;
    Answer never;
    never.silent = true; // the picture never comes: the import waits on it until cancelled
    web.server.route("img.example", "/tram.png", never);

    auto app = std::make_unique<App>();
    MilanoteImportSection* section = app->dialog().importSection();
    section->setNetwork(web.network());
    app->addNote();
    const QByteArray before = savedStateJson(app->board().state());
    app->pickAnswer = QStringLiteral(PINORA_TEST_DATA "/import/export.md");
    app->openByGear();
    EXPECT_FALSE(section->cancelButton()->isVisible());
    QTest::mouseClick(section->importButton(), Qt::LeftButton);
    EXPECT_TRUE(section->cancelButton()->isVisible());
    EXPECT_EQ(section->cancelButton()->accessibleName(), "Cancel import");
    ASSERT_TRUE(waitUntil([&] { return section->status()->text() == "Fetching images 0/1"; }, 10000));
    QTest::mouseClick(section->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !section->busy(); }));
    spin(100);
    EXPECT_EQ(section->status()->text(), "");
    EXPECT_FALSE(section->cancelButton()->isVisible());
    EXPECT_FALSE(section->progress()->isVisible());
    EXPECT_TRUE(section->importButton()->isEnabled());
    EXPECT_EQ(savedStateJson(app->board().state()), before);
    EXPECT_FALSE(app->front.notices().notice());
    EXPECT_TRUE(app->dialog().isOpen());

    // Started again and left running: closing the program stops and waits for it.
    QTest::mouseClick(section->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return section->status()->text() == "Fetching images 0/1"; }, 10000));
    app.reset();
    spin(100);
}

TEST(SettingsDialog, GrabShowsTheSizesAndColorsOfTheDesign)
{
    App app;
    app.openByGear();
    spin(250);
    const QImage img = app.window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const QByteArray dir = qgetenv("PINORA_GRAB_DIR"); !dir.isEmpty())
        img.save(QDir(QString::fromUtf8(dir)).filePath(QStringLiteral("settings-dialog.png")));
    const qreal dpr = img.devicePixelRatio();
    auto pixel = [&](QWidget* w, QPoint p) {
        const QPoint at = w->mapTo(&app.window, p);
        return QColor(img.pixel(int(at.x() * dpr), int(at.y() * dpr)));
    };
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    SettingsDialog& d = app.dialog();
    SettingsPanel& panel = *d.panel();

    // The overlay: ink at 20 % over the grey canvas (0.8 × 236 + 0.2 × 17 = 192).
    EXPECT_TRUE(near(pixel(&d, {d.width() - 4, d.height() / 2}), QColor(192, 192, 192)))
        << pixel(&d, {d.width() - 4, d.height() / 2}).name().toStdString();
    // The panel: 440 wide in the middle, white inside a 1 px #e2e2e2 border, round corners.
    EXPECT_EQ(panel.width(), 440);
    EXPECT_EQ(panel.geometry().center().x(), d.rect().center().x());
    EXPECT_LE(panel.height(), d.height() - 32);
    EXPECT_TRUE(near(pixel(&panel, {10, panel.height() / 2}), QColor("#ffffff")));
    EXPECT_TRUE(near(pixel(&panel, {0, panel.height() / 2}), QColor("#e2e2e2")))
        << pixel(&panel, {0, panel.height() / 2}).name().toStdString();
    EXPECT_FALSE(near(pixel(&panel, {1, 1}), QColor("#ffffff")));
    // Heading 20 px in, 15 px semibold; the close button 32 × 32 at the right padding.
    EXPECT_EQ(d.heading()->mapTo(&panel, QPoint(0, 0)), QPoint(20, 20));
    EXPECT_EQ(d.heading()->font().pixelSize(), 15);
    EXPECT_EQ(d.heading()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(d.closeButton()->size(), QSize(32, 32));
    EXPECT_EQ(d.closeButton()->mapTo(&panel, QPoint(32, 0)).x(), 440 - 20);

    // Grey is chosen: its accent ring 2 px off the 24 px swatch; White beside it has none.
    auto* grey = static_cast<SwatchOption*>(d.backgroundGroup()->option("#ececec"));
    auto* white = static_cast<SwatchOption*>(d.backgroundGroup()->option("#ffffff"));
    EXPECT_EQ(grey->swatchRect().size(), QSizeF(24, 24));
    const QPoint ringAt = grey->swatchRect().center().toPoint() + QPoint(0, 12 + 2);
    const QColor ring = pixel(grey, ringAt);
    EXPECT_LE(std::abs(ring.red() - theme::accent.red()) + std::abs(ring.green() - theme::accent.green()) +
                  std::abs(ring.blue() - theme::accent.blue()),
              24)
        << ring.name().toStdString();
    EXPECT_TRUE(near(pixel(grey, grey->swatchRect().center().toPoint()), QColor("#ececec")));
    EXPECT_TRUE(near(pixel(white, white->swatchRect().center().toPoint()), QColor("#ffffff")));
    EXPECT_TRUE(
        near(pixel(white, white->swatchRect().center().toPoint() + QPoint(0, 15)), QColor("#ffffff")));
    const int step = white->mapTo(&panel, QPoint(0, 0)).x() - grey->mapTo(&panel, QPoint(0, 0)).x();
    EXPECT_EQ(step, 24 + 6);

    // Segmented controls: 32 px high; the chosen option on the tint in ink, the others white.
    RadioOption* dots = d.patternGroup()->option("dots");
    RadioOption* none = d.patternGroup()->option("none");
    EXPECT_EQ(dots->height() + 2, 32);
    EXPECT_TRUE(near(pixel(dots, {3, dots->height() / 2}), theme::cardTint));
    EXPECT_TRUE(near(pixel(none, {3, none->height() / 2}), QColor("#ffffff")));
    EXPECT_TRUE(near(pixel(dots, {dots->width() / 2, -1}), theme::line));
}

TEST(SettingsDialog, InTheAppTheAboutSectionComesLast)
{
    App plain;
    EXPECT_FALSE(plain.dialog().findChild<AboutSection*>()) << "no update check, no About";
    App app(true);
    auto* about = app.dialog().findChild<AboutSection*>();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->checkButton()->text(), QStringLiteral("Check for updates"));
}
