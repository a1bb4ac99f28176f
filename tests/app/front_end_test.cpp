#include "app/board_export.h"
#include "app/front_end.h"
#include "app/loading_view.h"
#include "app/root_view.h"
#include "app/settings_dialog.h"
#include "canvas/canvas_view.h"
#include "canvas/notice_store.h"
#include "cards/drawing/drawing_mode.h"
#include "cards/image/image_view.h"
#include "common/faulty_host.h"
#include "common/test_util.h"
#include "document/board_store.h"
#include "document/document_json.h"
#include "host/local_host_services.h"
#include "host/main_window.h"
#include "io/backup/backup_export.h"
#include "io/backup/backup_session.h"
#include "io/backup_fixture.h"
#include "persistence/asset_store.h"
#include "persistence/asset_sweep.h"
#include "persistence/coalescing_writer.h"
#include "persistence/data_folder_store.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

struct Fixture {
    QTemporaryDir tmp;
    QString data = tmp.filePath("data/com.pinora.app");
    LocalHostServices host{{{BaseDirectory::AppData, data},
                            {BaseDirectory::AppLocalData, data},
                            {BaseDirectory::AppConfig, tmp.filePath("config/com.pinora.app")},
                            {BaseDirectory::AppCache, tmp.filePath("cache")},
                            {BaseDirectory::AppLog, tmp.filePath("log")}}};
    MainWindow window{tmp.filePath("config/com.pinora.app/.window-state.json")};
};

class TextDocument : public PendingDocument {
public:
    explicit TextDocument(QByteArray t) : m_text(std::move(t)) {}
    std::expected<QByteArray, QString> toJson() const override { return m_text; }

private:
    QByteArray m_text;
};

// Pictures large enough that decoding one takes a while, as distinct files.
QByteArray noisyJpeg(int seed)
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + seed) % 256, (y * 13 + x) % 256, (x ^ y) % 256);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

} // namespace

TEST(FrontEnd, ClosingSoonAfterAChangeWaitsForTheWrite)
{
    Fixture f;
    FrontEnd front(f.host, f.window);
    front.start();
    f.window.restoreAndShow();
    CoalescingWriter writer(front.dataFolder());
    writer.setItem(DataFolderStore::boardKey, std::make_shared<TextDocument>("after change"));
    test::spin(50);
    f.window.close();
    ASSERT_TRUE(test::waitUntil([&] { return !f.window.isVisible(); }, 3000));
    EXPECT_EQ(test::readFile(f.data + "/board.json"), "after change");
    EXPECT_TRUE(QFile::exists(f.tmp.filePath("config/com.pinora.app/.window-state.json")));
}

TEST(FrontEnd, HidingTheWindowHandsPendingChangesOver)
{
    Fixture f;
    FrontEnd front(f.host, f.window);
    front.start();
    f.window.restoreAndShow();
    CoalescingWriter writer(front.dataFolder(), 60'000);
    writer.setItem(DataFolderStore::boardKey, std::make_shared<TextDocument>("hidden"));
    f.window.showMinimized();
    f.window.hide();
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(f.data + "/board.json"); }, 3000));
    EXPECT_EQ(test::readFile(f.data + "/board.json"), "hidden");
}

TEST(FrontEnd, UnreadableDataFolderStartsEmptyAndStillCloses)
{
    Fixture f;
    test::writeFile(f.data, "not a folder");
    test::LogCapture log;
    FrontEnd front(f.host, f.window);
    front.start();
    EXPECT_TRUE(log.contains("[pinora] could not read the data folder; starting empty"));
    f.window.restoreAndShow();
    f.window.close();
    EXPECT_TRUE(test::waitUntil([&] { return !f.window.isVisible(); }, 3000))
        << "nothing unsaved: no question";
}

namespace {

struct FaultyFixture {
    QTemporaryDir tmp;
    QString data = tmp.filePath("data/com.pinora.app");
    test::FaultyHost host{{{BaseDirectory::AppData, data},
                           {BaseDirectory::AppLocalData, data},
                           {BaseDirectory::AppConfig, tmp.filePath("config/com.pinora.app")}}};
    MainWindow window{tmp.filePath("config/com.pinora.app/.window-state.json")};
    QString board() const { return data + "/board.json"; }
};

// The question asked on close, once it is up.
QMessageBox* prompt(QWidget& window)
{
    QMessageBox* box = nullptr;
    test::waitUntil([&] { return (box = window.findChild<QMessageBox*>()) && box->isVisible(); }, 3000);
    return box;
}

QStringList buttons(QMessageBox* box)
{
    QStringList names;
    for (QAbstractButton* b : box->buttons())
        names << b->accessibleName();
    names.sort();
    return names;
}

void press(QMessageBox* box, const QString& name)
{
    for (QAbstractButton* b : box->buttons())
        if (b->accessibleName() == name)
            return b->click();
    ADD_FAILURE() << "no button " << name.toStdString();
}

} // namespace

// A board.json that exists but cannot be read is never replaced: the user hears once what
// and where, works on in memory, and on close can keep a copy of that work elsewhere.
TEST(FrontEnd, AnUnreadableBoardFileIsNeverReplaced)
{
    FaultyFixture f;
    test::writeFile(f.board(), "the only copy");
    f.host.makeUnreadable("board.json");
    FrontEnd front(f.host, f.window);
    front.start();
    f.window.restoreAndShow();
    const auto& notice = front.notices().notice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->lasting);
    EXPECT_TRUE(notice->message.startsWith("Pinora can't read your boards (could not read " + f.board() +
                                           ": Permission denied)"))
        << notice->message.toStdString();

    auto& store = front.boardStore();
    const QString note = store.addNode(store.state().rootBoardId, NodeType::text, {0, 0});
    f.window.close();
    QMessageBox* box = prompt(f.window);
    ASSERT_TRUE(box);
    EXPECT_EQ(buttons(box), (QStringList{"Cancel", "Quit Anyway", "Save a Copy…"}));
    EXPECT_TRUE(box->informativeText().contains("board.json could not be read"))
        << box->informativeText().toStdString();
    f.host.savePath = f.tmp.filePath("rescued.json");
    press(box, "Save a Copy…");
    ASSERT_TRUE(test::waitUntil([&] { return !f.window.isVisible(); }, 3000));
    EXPECT_TRUE(test::readFile(*f.host.savePath).contains(note.toUtf8()));
    EXPECT_EQ(test::readFile(f.board()), "the only copy");
}

// While the disk refuses writes a lasting notice gives the reason; closing then asks, Cancel
// goes back to work, and Try Again closes once the write gets through.
TEST(FrontEnd, FailingSavesAreShownAndClosingAsks)
{
    FaultyFixture f;
    FrontEnd front(f.host, f.window);
    front.start();
    f.window.restoreAndShow();
    f.host.diskFull = true;
    auto& store = front.boardStore();
    const QString note = store.addNode(store.state().rootBoardId, NodeType::text, {0, 0});
    const auto& notice = front.notices().notice();
    ASSERT_TRUE(test::waitUntil([&] { return notice && notice->lasting; }, 3000));
    EXPECT_EQ(notice->message, "Pinora can't save your changes: could not write " + f.board() +
                                   ".tmp: No space left on device");

    f.window.close();
    QMessageBox* box = prompt(f.window);
    ASSERT_TRUE(box);
    EXPECT_EQ(buttons(box), (QStringList{"Cancel", "Quit Anyway", "Save a Copy…", "Try Again"}));
    press(box, "Cancel");
    test::spin(100);
    EXPECT_TRUE(f.window.isVisible());

    f.window.close(); // asks again
    box = prompt(f.window);
    ASSERT_TRUE(box);
    press(box, "Try Again"); // still full: asked once more
    test::spin(100);
    box = prompt(f.window);
    ASSERT_TRUE(box);
    f.host.diskFull = false;
    press(box, "Try Again");
    ASSERT_TRUE(test::waitUntil([&] { return !f.window.isVisible(); }, 3000));
    EXPECT_TRUE(test::readFile(f.board()).contains(note.toUtf8()));
    EXPECT_EQ(front.notices().notice()->message, "Your changes are saved again.");
}

TEST(PinoraProcess, SecondStartOnTheSameFolderLeavesEverythingAlone)
{
    const QString binary = QStringLiteral(PINORA_BINARY_DIR "/pinora");
    if (!QFile::exists(binary))
        GTEST_SKIP() << "the pinora executable is not built";
    QTemporaryDir tmp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", tmp.filePath("data"));
    env.insert("XDG_CONFIG_HOME", tmp.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString folder = tmp.filePath("data/com.pinora.app");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(binary);
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(test::waitUntil([&] { return QDir(folder + "/assets").exists(); }, 10000));
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(binary);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains("Pinora is already running."));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);

    first.kill();
    first.waitForFinished();
}

TEST(FrontEnd, AssetSweepFollowsTheFirstShowAndDroppedUndoSteps)
{
    Fixture f;
    FrontEnd front(f.host, f.window);
    front.start();
    EXPECT_FALSE(front.assetSweep().isScheduled());
    f.window.restoreAndShow();
    ASSERT_TRUE(front.assetSweep().isScheduled());
    EXPECT_GT(front.assetSweep().remainingMs(), 2500); // three seconds after the first show

    auto& store = front.boardStore();
    const QString home = store.state().rootBoardId;
    for (int i = 0; i < 100; ++i)
        store.renameBoard(home, QStringLiteral("Home %1").arg(i));
    EXPECT_GT(front.assetSweep().remainingMs(), 2500) << "nothing dropped yet";
    store.renameBoard(home, QStringLiteral("One step too many"));
    EXPECT_LT(front.assetSweep().remainingMs(), 2500); // restarted at two seconds
}

TEST(FrontEnd, PasteStyleCarriesTitleMarks)
{
    Fixture f;
    FrontEnd front(f.host, f.window);
    front.start();
    auto& store = front.boardStore();
    const QString home = store.state().rootBoardId;
    DataPatch bold, plain;
    bold.html = QStringLiteral("<p><strong>Plan</strong></p>");
    plain.html = QStringLiteral("<p>Notes</p>");
    const QString from = store.addNode(home, NodeType::title, {0, 0}, {.data = bold});
    const QString to = store.addNode(home, NodeType::title, {0, 200}, {.data = plain});
    auto style = store.cardStyleOf(home, from);
    ASSERT_TRUE(style);
    store.applyCardStyle(home, {to}, *style);
    const auto* list = store.state().nodesByBoard.find(home);
    ASSERT_TRUE(list);
    QString html;
    for (const NodePtr& n : *list)
        if (n->id == to)
            html = std::get<TitleData>(*n->data).html;
    EXPECT_EQ(html, "<p><strong>Notes</strong></p>");
}

TEST(FrontEnd, CardShortcutsRestWhileDrawing)
{
    Fixture f;
    FrontEnd front(f.host, f.window);
    front.start();
    auto& store = front.boardStore();
    const QString home = store.state().rootBoardId;
    const QString a = store.addNode(home, NodeType::text, {0, 0});
    store.addNode(home, NodeType::text, {300, 0});
    store.selectNodes(home, {a});
    const auto cards = [&] { return store.state().nodesByBoard.find(home)->size(); };
    const auto selected = [&] {
        int n = 0;
        for (const NodePtr& node : *store.state().nodesByBoard.find(home))
            n += node->selected;
        return n;
    };

    front.drawingMode().start();
    ASSERT_TRUE(front.drawingMode().active());
    const int selectedWhileDrawing = selected();
    const auto keyTarget = [&] {
        return QApplication::focusWidget() ? QApplication::focusWidget() : f.window.centralWidget();
    };
    QWidget* target = keyTarget();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    EXPECT_EQ(cards(), 2u);
    EXPECT_EQ(selected(), selectedWhileDrawing);
    EXPECT_TRUE(front.drawingMode().active());

    // Once the sketch is put away the same keys act on the cards again.
    front.drawingMode().cancel();
    target = keyTarget();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected(), 2);
}

TEST(FrontEnd, TheBoardSurvivesClosingAndStartingAgain)
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath("data/com.pinora.app");
    LocalHostServices host{
        {{BaseDirectory::AppData, data}, {BaseDirectory::AppConfig, tmp.filePath("config")}}};
    QString note;
    {
        MainWindow window(tmp.filePath("config/.window-state.json"));
        FrontEnd front(host, window);
        front.start();
        window.restoreAndShow();
        auto& store = front.boardStore();
        note = store.addNode(store.state().rootBoardId, NodeType::text, {40, 40});
        test::spin(50);
        window.close(); // waits for the write
        ASSERT_TRUE(test::waitUntil([&] { return !window.isVisible(); }, 3000));
    }
    EXPECT_TRUE(test::readFile(data + "/board.json").contains(note.toUtf8()));
    MainWindow window(tmp.filePath("config/.window-state.json"));
    FrontEnd front(host, window);
    front.start();
    const auto& state = front.boardStore().state();
    const auto* cards = state.nodesByBoard.find(state.rootBoardId);
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->size(), 1u);
    EXPECT_EQ((*cards)[0]->id, note);
}

TEST(FrontEnd, ALargeBoardOpensBehindAProgressAndGetsTheKeysTypedMeanwhile)
{
    Fixture f;
    BoardStore saved;
    const QString home = saved.state().rootBoardId;
    for (int i = 0; i < 3; ++i)
        saved.addNode(home, NodeType::text, {double(i) * 300, 0});
    QDir().mkpath(f.data);
    test::writeFile(f.data + "/board.json", boardDocumentJson(saved.state()));

    FrontEnd front(f.host, f.window);
    front.setLoadInBackgroundFrom(0); // any document counts as large
    bool ready = false;
    QObject::connect(&front, &FrontEnd::ready, [&] { ready = true; });
    front.start();
    ASSERT_TRUE(front.loading());
    f.window.restoreAndShow();
    ASSERT_TRUE(front.loading());
    auto* loading = qobject_cast<LoadingView*>(f.window.centralWidget());
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->message()->text(), "Opening your boards\u2026");
    EXPECT_TRUE(loading->progress()->isVisible());
    EXPECT_EQ(loading->progress()->maximum(), 0); // busy

    // Typed before the board is there: select every card, then delete them.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : loading;
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    ASSERT_TRUE(front.loading());
    ASSERT_TRUE(test::waitUntil([&] { return ready; }, 10000));
    EXPECT_FALSE(front.loading());
    ASSERT_TRUE(front.rootView());
    EXPECT_EQ(f.window.centralWidget(), front.rootView());
    auto& store = front.boardStore();
    EXPECT_EQ(store.state().rootBoardId, home);
    EXPECT_EQ(store.state().nodesByBoard.find(home)->size(), 0u);
    store.undo();
    EXPECT_EQ(store.state().nodesByBoard.find(home)->size(), 3u);

    // From here on changes are saved as usual.
    store.redo();
    f.window.close();
    ASSERT_TRUE(test::waitUntil([&] { return !f.window.isVisible(); }, 3000));
    EXPECT_FALSE(test::readFile(f.data + "/board.json").contains("\"type\":\"text\""));
}

// The front end goes while pictures decode, files dropped on the canvas are stored, a picture
// goes into an empty card and a backup is restored: each owner stops or finishes its work
// first, so nothing runs against what is gone (scripts/asan-teardown.sh runs this under
// AddressSanitizer), and the stopped restore leaves no half-written asset behind.
TEST(FrontEnd, TearsDownWhileDecodesImportsAndARestoreRun)
{
    Fixture f;
    const QString incoming = f.tmp.filePath("incoming");
    QDir().mkpath(incoming);
    QList<QUrl> dropped;
    for (int i = 0; i < 8; ++i) {
        QFile file(incoming + QStringLiteral("/p%1.jpg").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(noisyJpeg(i));
        dropped << QUrl::fromLocalFile(file.fileName());
    }
    QFile big(incoming + "/big.bin");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(32 * 1024 * 1024, 'x'));
    big.close();
    dropped << QUrl::fromLocalFile(big.fileName());

    // A backup of many pictures to restore.
    const QString zip = f.tmp.filePath("backup.zip");
    {
        Device source;
        const QString home = source.board.state().rootBoardId;
        for (int i = 0; i < 200; ++i) {
            const QString id = QStringLiteral("restored-%1").arg(i);
            source.put(id, noisyJpeg(100 + i).left(64 * 1024), QStringLiteral("image/jpeg"));
            AddNodeOptions o;
            o.focus = false;
            DataPatch data;
            data.assetId = id;
            o.data = data;
            source.board.addNode(home, NodeType::image, {double(i) * 10, 0}, o);
        }
        ASSERT_TRUE(exportBackup(source.board.state(), Settings(), source.assets, zip));
    }

    for (const int round : {0, 1}) {
        SCOPED_TRACE(round == 0 ? "at once" : "a moment later");
        auto front = std::make_unique<FrontEnd>(f.host, f.window);
        front->start();
        f.window.resize(1280, 820);
        f.window.restoreAndShow();
        BoardStore& store = front->boardStore();
        const QString home = store.state().rootBoardId;
        CanvasView& canvas = front->rootView()->canvas();

        // Cards on screen whose pictures decode as they come.
        for (int i = 0; i < 12; ++i) {
            const QString id = QStringLiteral("shown-%1-%2").arg(round).arg(i);
            ASSERT_TRUE(front->assets().putSync(id, Blob{noisyJpeg(200 + i), QStringLiteral("image/jpeg")}));
            AddNodeOptions o;
            o.focus = false;
            DataPatch data;
            data.assetId = id;
            o.data = data;
            store.addNode(home, NodeType::image, {double(i % 4) * 300, double(i / 4) * 240}, o);
        }
        // An empty card taking a picture file.
        AddNodeOptions o;
        o.focus = false;
        const QString empty = store.addNode(home, NodeType::image, {0, 800}, o);
        auto* view = qobject_cast<ImageView*>(canvas.cardView(empty));
        ASSERT_TRUE(view);
        view->addPictureFile(dropped[0].toLocalFile());
        // Files dropped on the canvas, stored one after another.
        QMimeData mime;
        mime.setUrls(dropped);
        const QPoint p(400, 300);
        QDragEnterEvent enter(p, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(canvas.viewport(), &enter);
        QDragMoveEvent move(p, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(canvas.viewport(), &move);
        QDropEvent drop(QPointF(p), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(canvas.viewport(), &drop);
        // The restore, confirmed.
        BackupSession& session = front->settingsDialog()->backupSession();
        session.read(zip);
        ASSERT_TRUE(waitUntil([&] { return session.phase() == BackupSession::Phase::confirming; }, 20000));
        session.restore();
        if (round == 1)
            spin(30);
        front.reset();

        QThreadPool::globalInstance()->waitForDone();
        spin(50); // anything still posted to what is gone would run now
        const QStringList staged =
            QDir(f.data + "/assets")
                .entryList({QStringLiteral("*.tmp"), QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(staged.isEmpty()) << staged.join(' ').toStdString();
    }
}

// Pinora closed while a picture is being drawn, before its progress takes the window: the
// window goes, and the front end after it (as once the event loop has ended); the export stops
// with them, leaving no file under the chosen name nor a temporary one.
TEST(FrontEnd, TearsDownDuringAPictureExport)
{
    Fixture f;
    auto front = std::make_unique<FrontEnd>(f.host, f.window);
    front->start();
    f.window.restoreAndShow();
    BoardStore& store = front->boardStore();
    const QString home = store.state().rootBoardId;
    // A wide board: its 2x picture takes many bands. Its pictures decode while it settles.
    for (int i = 0; i < 40; ++i) {
        AddNodeOptions o;
        o.focus = false;
        if (i % 10 == 0) {
            const QString id = QStringLiteral("export-%1").arg(i);
            ASSERT_TRUE(front->assets().putSync(id, Blob{noisyJpeg(300 + i), QStringLiteral("image/jpeg")}));
            DataPatch data;
            data.assetId = id;
            o.data = data;
        }
        store.addNode(home, i % 10 == 0 ? NodeType::image : NodeType::text,
                      {double(i) * 800, double(i % 4) * 300}, o);
    }
    auto* exports = front->rootView()->findChild<BoardExport*>();
    ASSERT_TRUE(exports);
    const QString out = f.tmp.filePath("out");
    QDir().mkpath(out);
    ExportPrompts prompts;
    prompts.choose = [](const QString&, int) {
        ExportChoice choice;
        choice.picture = PictureFormat::png;
        choice.scale = 2;
        return std::optional<ExportChoice>(choice);
    };
    prompts.pictureFile = [&](const QString& name, PictureFormat) {
        return std::optional<QString>(QDir(out).filePath(name));
    };
    exports->setPrompts(prompts);

    exports->start(home, {});
    ASSERT_TRUE(exports->busy());
    f.window.close();
    ASSERT_TRUE(waitUntil([&] { return !f.window.isVisible(); }, 5000));
    ASSERT_TRUE(exports->busy()) << "the export ended before the window went";
    front.reset();
    spin(50); // a band or a step still posted would run now
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}
