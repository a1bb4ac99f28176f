#include "app/board_export.h"
#include "canvas/notice_banner.h"
#include "cards/menu/card_menu.h"
#include "common/test_util.h"
#include "document/board_store.h"
#include "host/local_host_services.h"
#include "persistence/asset_store.h"
#include "persistence/board_document.h"
#include "richtext/stored_html.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

const QString kTree = QStringLiteral(PINORA_TEST_DATA "/export/tree");

State treeState()
{
    return loadBoardDocument(std::optional<QByteArray>(test::readFile(kTree + "/board.json")),
                             initialState(liveContext()), &plainTextToNoteHtml,
                             QStringLiteral("2024-03-05T09:07:01.250Z"))
        .state;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The export dialog on screen, if any.
ExportDialog* shownDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<ExportDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Takes the URLs QDesktopServices would hand to the system.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

struct Rig {
    LocalHostServices host{{{BaseDirectory::AppData, kTree}}};
    AssetStore assets{host};
    BoardStore store{treeState()};
    NoticeStore notices;
    theme::CanvasTheme theme;
    QWidget window;
    NoticeBanner banner{notices, &window};
    BoardExport exports{store, assets, notices, theme, host, &window};
    QTemporaryDir tmp;
    std::optional<ExportChoice> choice;
    QString parent = tmp.path();

    // The export dialog itself, or `choice` without one.
    explicit Rig(bool dialog = false, const State& state = treeState()) : store(state)
    {
        window.resize(900, 600);
        ExportPrompts prompts;
        if (!dialog)
            prompts.choose = [this](const QString&, int) { return choice; };
        prompts.pictureFile = [this](const QString& name, PictureFormat) {
            return std::optional<QString>(QDir(parent).filePath(name));
        };
        prompts.parentFolder = [this] { return std::optional<QString>(parent); };
        exports.setPrompts(prompts);
    }

    bool run(const QString& boardId, const QStringList& selected = {})
    {
        QSignalSpy finished(&exports, &BoardExport::finished);
        exports.start(boardId, selected);
        EXPECT_TRUE(finished.count() == 1 || finished.wait(20000));
        return !finished.isEmpty() && finished.first().first().toBool();
    }

    QString message() const { return notices.notice() ? notices.notice()->message : QString(); }
};

} // namespace

TEST(BoardExport, MenusOfferExportForABoardCardAndThePane)
{
    const State s = treeState();
    QString exportedBoard;
    QStringList exportedSelection;
    BoardStore store(s);
    CardMenuActions actions;
    actions.store = &store;
    actions.exportBoard = [&](const QString& boardId, const QStringList& selected) {
        exportedBoard = boardId;
        exportedSelection = selected;
    };
    CanvasMenuRequest boardCard{CanvasMenuRequest::Kind::nodes, "h", {"bp"}, {}};
    const MenuModel cardMenu = buildMenuModel(s, boardCard, actions);
    ASSERT_NE(cardMenu.item("export"), nullptr);
    EXPECT_EQ(cardMenu.item("export")->label, QStringLiteral("Export…"));
    cardMenu.item("export")->run();
    EXPECT_EQ(exportedBoard, "p");
    // Other cards, several cards, and no hook: no entry.
    EXPECT_EQ(buildMenuModel(s, {CanvasMenuRequest::Kind::nodes, "h", {"t1"}, {}}, actions).item("export"),
              nullptr);
    EXPECT_EQ(
        buildMenuModel(s, {CanvasMenuRequest::Kind::nodes, "h", {"bp", "bq"}, {}}, actions).item("export"),
        nullptr);
    EXPECT_EQ(buildMenuModel(s, boardCard, {.store = &store}).item("export"), nullptr);

    store.selectNodes("h", {"t1", "ti"});
    const MenuModel pane =
        buildMenuModel(store.state(), {CanvasMenuRequest::Kind::pane, "h", {}, {}}, actions);
    ASSERT_NE(pane.item("export"), nullptr);
    EXPECT_EQ(pane.item("export")->label, QStringLiteral("Export…"));
    pane.item("export")->run();
    EXPECT_EQ(exportedBoard, "h");
    EXPECT_EQ(exportedSelection, QStringList({"t1", "ti"}));
}

TEST(BoardExport, TheDialogOffersWhatEachFormatTakesInTabOrder)
{
    ExportDialog dialog("Home", 2);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    QPushButton* go = nullptr;
    for (QAbstractButton* b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
            go = qobject_cast<QPushButton*>(b);
    ASSERT_TRUE(go);
    EXPECT_EQ(go->text(), QStringLiteral("Export…"));
    EXPECT_TRUE(go->isDefault());

    // PNG: every control is on, and Tab visits them in reading order, each with its name.
    dialog.formatBox()->setCurrentIndex(1);
    const struct {
        QWidget* widget;
        const char* name;
    } order[] = {{dialog.formatBox(), "Format"},
                 {dialog.wholeBoard(), "Whole board"},
                 {dialog.scaleBox(), "Scale"},
                 {dialog.gridBox(), "Show the dots"},
                 {go, "Export"},
                 {buttons->button(QDialogButtonBox::Cancel), "Cancel"}};
    dialog.formatBox()->setFocus();
    for (const auto& step : order) {
        EXPECT_EQ(QApplication::focusWidget(), step.widget) << step.name;
        EXPECT_EQ(step.widget->accessibleName(), QString::fromUtf8(step.name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The radio buttons are one stop; the arrow keys move between them.
    EXPECT_EQ(dialog.selection()->accessibleName(), QStringLiteral("Selected cards"));
    EXPECT_EQ(dialog.selection()->text(), QStringLiteral("2 selected cards"));

    dialog.selection()->setChecked(true);
    dialog.scaleBox()->setCurrentIndex(1);
    dialog.gridBox()->setChecked(true);
    const ExportChoice c = dialog.choice();
    EXPECT_EQ(c.picture, PictureFormat::png);
    EXPECT_TRUE(c.selectionOnly);
    EXPECT_EQ(c.scale, 2);
    EXPECT_TRUE(c.grid);

    // A folder holds every card: no choice of cards, scale or dots; PDF has no scale.
    const struct {
        int format;
        int selected;
        bool selection, scale, grid;
    } cases[] = {{0, 2, false, false, false},
                 {1, 2, true, true, true},
                 {2, 2, true, false, true},
                 {3, 2, true, false, true},
                 {1, 0, false, true, true}};
    for (const auto& k : cases) {
        ExportDialog d("Home", k.selected);
        d.formatBox()->setCurrentIndex(k.format);
        EXPECT_EQ(d.selection()->isEnabled(), k.selection) << k.format << ' ' << k.selected;
        // Each label is greyed out with its options.
        EXPECT_EQ(d.includeLabel()->isEnabled(), d.wholeBoard()->isEnabled()) << k.format;
        EXPECT_EQ(d.wholeBoard()->isEnabled(), k.format != 0) << k.format;
        EXPECT_EQ(d.scaleBox()->isEnabled(), k.scale) << k.format;
        EXPECT_EQ(d.scaleLabel()->isEnabled(), k.scale) << k.format;
        EXPECT_EQ(d.gridBox()->isEnabled(), k.grid) << k.format;
        EXPECT_EQ(d.choice().picture.has_value(), k.format != 0);
    }
    ExportDialog folder("Home", 2);
    folder.formatBox()->setCurrentIndex(1);
    folder.selection()->setChecked(true);
    folder.formatBox()->setCurrentIndex(0);
    EXPECT_FALSE(folder.choice().selectionOnly);
}

TEST(BoardExport, TheDialogDrivesAPictureExport)
{
    // The real dialog this time: PNG at 2x of the selected card, chosen with the keyboard.
    Rig rig(true);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        ExportDialog* dialog = shownDialog();
        ASSERT_TRUE(dialog);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Export “Home”"));
        QTest::keyClick(dialog->formatBox(), Qt::Key_Down);
        dialog->selection()->click();
        QTest::keyClick(dialog->scaleBox(), Qt::Key_Down);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    rig.store.selectNodes("h", {"sh"});
    ASSERT_TRUE(rig.run("h", {"sh"})) << rig.message().toStdString();
    EXPECT_TRUE(seen);
    const QImage picture(rig.tmp.filePath("Home.png"));
    // The circle of 100 x 80 with its margin, twice.
    EXPECT_EQ(picture.size(), QSize(2 * (100 + 80), 2 * (80 + 80)));
    EXPECT_EQ(rig.message(), QStringLiteral("Exported “Home.png”"));

    // Cancelled in the dialog: nothing happens.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(shownDialog());
        QTest::keyClick(shownDialog(), Qt::Key_Escape);
    });
    rig.notices.dismiss();
    rig.exports.start("h", {});
    EXPECT_FALSE(rig.notices.notice());
    EXPECT_EQ(entriesOf(rig.tmp.path()), QStringList{"Home.png"});
}

TEST(BoardExport, ALongPictureShowsItsProgressWhoseCancelLeavesNoFile)
{
    // A board whose 2x picture takes many bands and well over a second.
    State s = treeState();
    NodeList wide;
    for (int i = 0; i < 300; ++i) {
        auto n = std::make_shared<Node>();
        n->id = QStringLiteral("n%1").arg(i);
        n->type = NodeType::text;
        n->position = {double(i) * 600, double(i % 5) * 300};
        n->width = 200;
        n->data = std::make_shared<const NodeData>(TextData{"<p>far</p>", 15, "#fde68a"});
        wide = wide.pushBack(n);
    }
    s.nodesByBoard = s.nodesByBoard.set("q", wide);
    Rig rig(false, s);
    rig.window.show();
    ExportChoice png;
    png.picture = PictureFormat::png;
    png.scale = 2;
    rig.choice = png;
    QSignalSpy finished(&rig.exports, &BoardExport::finished);
    rig.exports.start("q", {});
    // It runs from the event loop, and its progress shows once it has lasted a while.
    ASSERT_TRUE(rig.exports.busy());
    QPointer<QProgressDialog> progress = rig.window.findChild<QProgressDialog*>();
    ASSERT_TRUE(progress);
    EXPECT_FALSE(progress->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return progress && progress->isVisible(); }, 3000));
    ASSERT_TRUE(finished.isEmpty());
    auto* bar = progress->findChild<QProgressBar*>();
    ASSERT_TRUE(test::waitUntil([&] { return bar->value() > 0; }, 3000));
    EXPECT_GT(bar->maximum(), bar->value());

    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_FALSE(rig.exports.busy());
    EXPECT_EQ(rig.message(), QStringLiteral("Export cancelled"));
    EXPECT_FALSE(progress && progress->isVisible());
    EXPECT_EQ(entriesOf(rig.tmp.path()), QStringList());
}

TEST(BoardExport, AFolderExportIsOfferedInTheFolderThroughTheNotice)
{
    Rig rig;
    rig.window.show();
    UrlCatcher system;
    rig.choice = ExportChoice{};
    ASSERT_TRUE(rig.run("p"));
    // A new folder named after the board, in the folder chosen.
    EXPECT_TRUE(QFileInfo::exists(rig.tmp.filePath("Plans/Plans.canvas")));
    EXPECT_EQ(rig.message(), QStringLiteral("Exported 2 boards to “Plans”"));
    ASSERT_TRUE(rig.banner.actionButton()->isVisible());
    EXPECT_EQ(rig.banner.actionButton()->accessibleName(), "Show in folder");
    rig.banner.actionButton()->click();
    EXPECT_EQ(system.opened, QList<QUrl>{QUrl::fromLocalFile(rig.tmp.filePath("Plans"))});
    EXPECT_FALSE(rig.notices.notice());

    // Again: the first folder is not touched, the second export gets a name of its own.
    ASSERT_TRUE(rig.run("p"));
    EXPECT_TRUE(QFileInfo::exists(rig.tmp.filePath("Plans (2)/Plans.canvas")));
    // A plain notice has no button.
    rig.notices.show("Plain");
    EXPECT_FALSE(rig.banner.actionButton()->isVisible());
}

TEST(BoardExport, AFailureIsToldAndLeavesNothingBehind)
{
    Rig rig;
    test::writeFile(rig.tmp.filePath("a file"), "x");
    const QStringList before = entriesOf(rig.tmp.path());
    ExportChoice png;
    png.picture = PictureFormat::png;
    const struct {
        QString parent;
        std::optional<ExportChoice> choice;
        const char* message;
    } cases[] = {
        {"/proc", ExportChoice{}, "Could not make /proc/Home"},
        {rig.tmp.filePath("a file"), ExportChoice{}, "There is no folder"},
        {"/proc", png, "Could not write /proc/Home.png"},
        {rig.tmp.filePath("a file"), png, "Could not write"},
    };
    for (const auto& c : cases) {
        rig.parent = c.parent;
        rig.choice = c.choice;
        EXPECT_FALSE(rig.run("h")) << c.message;
        EXPECT_TRUE(rig.message().startsWith(QString::fromUtf8(c.message))) << rig.message().toStdString();
        EXPECT_TRUE(rig.notices.notice()->actionLabel.isEmpty());
        EXPECT_FALSE(rig.exports.busy());
    }
    EXPECT_EQ(entriesOf(rig.tmp.path()), before);
    EXPECT_FALSE(QFileInfo::exists("/proc/Home.png"));
}

#include "board_export_test.moc"
