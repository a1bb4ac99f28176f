#include "file_fixture.h"

#include "cards/menu/drop_import.h"
#include "cards/shell/resize_handles.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

bool nearColor(QRgb pixel, QColor want, int tolerance = 40)
{
    const QColor c(pixel);
    return std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance &&
           std::abs(c.blue() - want.blue()) <= tolerance;
}

} // namespace

TEST(FileCard, ChoosingAFileFillsTheEmptyCardInOneStep)
{
    FileFixture f;
    const QString id = f.add(NodeType::file, {100, 100});
    FileView* view = f.file(id);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->empty());
    EXPECT_TRUE(view->chooseProxy()->isVisible());
    EXPECT_EQ(view->cardSize(), QSizeF(320, 140));
    EXPECT_EQ(view->accessibleName(), "Empty file");
    EXPECT_EQ(view->accessibleParts(), QList<QObject*>{view->chooseButton()});
    EXPECT_EQ(view->chooseButton()->accessibleName(), "Choose file");

    // Cancelling the picker changes nothing.
    QTest::mouseClick(view->chooseButton(), Qt::LeftButton);
    EXPECT_EQ(f.pickerAsked, 1);
    EXPECT_FALSE(view->adding());

    const size_t steps = f.undoSteps();
    f.pickerAnswer = f.outsideFile(QStringLiteral("notes"), "hello");
    QTest::mouseClick(view->chooseButton(), Qt::LeftButton);
    EXPECT_TRUE(view->adding());
    EXPECT_FALSE(view->chooseButton()->isEnabled());
    EXPECT_EQ(view->chooseButton()->text(), "Adding…");
    ASSERT_TRUE(waitUntil([&] { return !view->adding(); }));
    const FileData& d = f.dataOf(id);
    ASSERT_TRUE(d.assetId);
    EXPECT_EQ(d.name, "notes");
    EXPECT_EQ(d.size, 5);
    EXPECT_EQ(d.mime, "application/octet-stream");
    EXPECT_EQ(f.undoSteps(), steps + 1);
    ASSERT_TRUE(f.settled(id));
    EXPECT_FALSE(view->chooseProxy()->isVisible());
    EXPECT_EQ(view->cardSize(), QSizeF(320, 76));
    EXPECT_EQ(view->accessibleName(), "notes");

    f.store.undo();
    EXPECT_TRUE(f.file(id)->empty());
    EXPECT_EQ(f.file(id)->chooseButton()->text(), "Choose file");
}

TEST(FileCard, EmptyCardTakesTheFirstDroppedFileAndTurnsFoldersAway)
{
    FileFixture f;
    const QString folder = f.tmp.filePath(QStringLiteral("in/folder"));
    QDir().mkpath(folder);
    const QString a = f.outsideFile(QStringLiteral("a.txt"), "first");
    const QString b = f.outsideFile(QStringLiteral("b.txt"), "second");
    const struct {
        const char* label;
        QStringList paths;
        const char* taken; // name the card holds afterwards ("" for none)
        bool folderNotice;
    } cases[] = {
        {"a folder alone", {folder}, "", true},
        {"a folder and files", {folder, a, b}, "a.txt", false},
        {"two files", {b, a}, "b.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        f.notices.dismiss();
        const QString id = f.add(NodeType::file, {100, 100});
        FileView* view = f.file(id);
        const QPoint over = f.cardPoint(id, {160, 20});
        const size_t steps = f.undoSteps();
        // The highlight while the files hover over the card.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : c.paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        QDragEnterEvent enter(over, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f.surface(), &enter);
        QDragMoveEvent move(over, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f.surface(), &move);
        EXPECT_TRUE(view->fileDragOver());
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(over), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f.surface(), &drop);
        EXPECT_FALSE(view->fileDragOver());
        ASSERT_TRUE(waitUntil([&] { return !view->adding(); }));
        EXPECT_EQ(f.dataOf(id).name, QString::fromUtf8(c.taken));
        EXPECT_EQ(f.dataOf(id).assetId.has_value(), *c.taken != 0);
        EXPECT_EQ(f.undoSteps(), steps + (*c.taken ? 1 : 0));
        EXPECT_EQ(f.notices.notice().has_value(), c.folderNotice);
        if (c.folderNotice) {
            EXPECT_EQ(f.notices.notice()->message, folderNotice());
        }
        // Nothing else came onto the board.
        EXPECT_EQ(f.idsOn(f.home).size(), 1u);
        f.store.deleteNodes(f.home, {id});
    }
}

TEST(FileCard, AFileThatCannotBeStoredIsReportedAndTheCardStaysEmpty)
{
    FileFixture f;
    const struct {
        const char* path;
        const char* notice;
    } cases[] = {
        {"gone.txt", "Could not store gone.txt."},
        // No type and nothing to read: a folder that passed as a file.
        {"gone", "Folders can’t be added. Drop the files inside them instead."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        const QString id = f.add(NodeType::file, {100, 100});
        FileView* view = f.file(id);
        f.pickerAnswer = f.tmp.filePath(QStringLiteral("in/") + QString::fromUtf8(c.path));
        const size_t steps = f.undoSteps();
        QTest::mouseClick(view->chooseButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !view->adding(); }));
        EXPECT_TRUE(view->empty());
        EXPECT_EQ(f.undoSteps(), steps);
        ASSERT_TRUE(f.notices.notice());
        EXPECT_EQ(f.notices.notice()->message, QString::fromUtf8(c.notice));
        EXPECT_TRUE(
            log.contains(QStringLiteral("[pinora] could not import file ") + QString::fromUtf8(c.path)));
        EXPECT_TRUE(view->chooseButton()->isEnabled());
    }
}

TEST(FileCard, InfoRowAndPreviewBandFollowTheFile)
{
    FileFixture f;
    const struct {
        const char* name;
        QByteArray bytes;
        FilePreview band;
    } cases[] = {
        {"report.final.PDF", FileFixture::pdfBytes(), FilePreview::pdf},
        {"table.csv", "a,b\n1,2\n", FilePreview::text},
        {"data.json", "{\"a\": 1}", FilePreview::text},
        {"archive.tar.gz", "gz", FilePreview::none},
        {"deck.pptx", "pk", FilePreview::none},
    };
    double x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Old cards have no type of their own: the name decides.
        StoredFile stored = f.stored(QString::fromUtf8(c.name), c.bytes);
        stored.mime.clear();
        const QString id = f.addFile({x, 0}, stored, 300);
        x += 320;
        FileView* view = f.file(id);
        ASSERT_TRUE(f.settled(id));
        EXPECT_EQ(view->availability(), FileView::Availability::ready);
        EXPECT_EQ(view->band(), c.band);
        EXPECT_EQ(view->cardSize(), QSizeF(300, (c.band == FilePreview::none ? 0 : 180) + 76));
        EXPECT_EQ(view->accessibleName(), QString::fromUtf8(c.name));
        EXPECT_TRUE(view->saveLinkShown());
        if (c.band == FilePreview::text) {
            EXPECT_EQ(*view->previewText(), QString::fromUtf8(c.bytes));
        }
    }
}

TEST(FileCard, SaveWritesAByteIdenticalCopyWhereTheDialogSays)
{
    FileFixture f;
    const QByteArray bytes = FileFixture::pdfBytes(3);
    const QString id = f.addFile({40, 40}, f.stored(QStringLiteral("report.pdf"), bytes));
    FileView* view = f.file(id);
    ASSERT_TRUE(f.settled(id));

    // "Save" is a link for assistive technology too.
    const QList<QObject*> parts = view->accessibleParts();
    ASSERT_EQ(parts.size(), 1);
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(parts[0]);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), "Save");
    EXPECT_EQ(link->parent()->object(), view);
    EXPECT_TRUE(link->rect().contains(
        f.canvas->viewport()->mapToGlobal(f.cardPoint(id, view->saveLinkRect().center()))));

    const QPoint save = f.cardPoint(id, view->saveLinkRect().center());
    const QString target = f.tmp.filePath(QStringLiteral("copy of report.pdf"));
    QStringList filters;
    f.answerSaveDialog(target, &filters);
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, save);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(target); }));
    EXPECT_EQ(readFile(target), bytes);
    EXPECT_EQ(filters, QStringList{"PDF (*.pdf)"});
    // The link does not select the card.
    EXPECT_FALSE(f.node(id)->selected);

    // Cancelled: nothing written. Through the accessible press action this time.
    const QString second = f.tmp.filePath(QStringLiteral("second.pdf"));
    f.answerSaveDialog(QString());
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    spin(300);
    EXPECT_FALSE(QFile::exists(second));

    // With Shift held "Save" only selects.
    QTest::mouseClick(f.surface(), Qt::LeftButton, Qt::ShiftModifier, save);
    spin(200);
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_TRUE(f.node(id)->selected);
}

TEST(FileCard, DoubleClickOpensTheFileWithTheSystemOnTheCanvasAndInColumns)
{
    FileFixture f;
    const StoredFile stored = f.stored(QStringLiteral("notes.txt"), "words");
    const QString id = f.addFile({40, 40}, stored);
    ASSERT_TRUE(f.settled(id));
    QTest::mouseDClick(f.surface(), Qt::LeftButton, {}, f.cardPoint(id, {100, 30}));
    const QString path = *f.assets.pathSync(stored.assetId);
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened[0], QUrl::fromLocalFile(path));

    // In a column the card takes the item width and opens the same way.
    const QString column = f.addColumn({500, 40}, {});
    AddNodeOptions o;
    o.focus = false;
    DataPatch d;
    d.assetId = std::optional<QString>(stored.assetId);
    d.name = stored.name;
    d.size = double(stored.size);
    d.mime = stored.mime;
    o.data = d;
    f.store.addNode(f.boardOf(column), NodeType::file, {0, 0}, o);
    f.store.selectNodes(f.home, {});
    f.settle(column);
    const QRectF row = f.column(column)->rowRect(0);
    EXPECT_EQ(row.width(), f.column(column)->itemWidth());
    EXPECT_EQ(row.height(), previewBandHeight(row.width()) + 76);
    QTest::mouseDClick(f.surface(), Qt::LeftButton, {}, f.itemPoint(column, 0, 0.5, 0.3));
    ASSERT_EQ(f.opened.size(), 2);
    EXPECT_EQ(f.opened[1], QUrl::fromLocalFile(path));
}

TEST(FileCard, PdfFirstPageShowsInTheBandAndIsRenderedAgainAfterAZoom)
{
    FileFixture f;
    const StoredFile stored = f.stored(QStringLiteral("report.pdf"), FileFixture::pdfBytes(2));
    const QString id = f.addFile({40, 40}, stored);
    const QString twin = f.addFile({400, 40}, stored);
    FileView* view = f.file(id);
    EXPECT_TRUE(view->pulsing());
    ASSERT_TRUE(f.settled(id));
    ASSERT_TRUE(f.settled(twin));
    EXPECT_FALSE(view->pulsing());
    // Both cards draw the one page rendered for their size on screen.
    EXPECT_EQ(view->pdfPage().size(), QSize(344, 200));
    EXPECT_EQ(view->pdfPage().cacheKey(), f.file(twin)->pdfPage().cacheKey());

    const QImage shot = f.grab();
    auto pixel = [&](QPointF local) { return shot.pixel(f.cardPoint(id, local)); };
    // The page's red block at its top left, white paper to its right, the blue stripe under both.
    EXPECT_TRUE(nearColor(pixel({80, 30}), Qt::red));
    EXPECT_TRUE(nearColor(pixel({250, 30}), Qt::white));
    EXPECT_TRUE(nearColor(pixel({250, 64}), Qt::blue));
    EXPECT_TRUE(nearColor(pixel({160, 150}), Qt::white));
    // The page is cut at the band; the info row is on the card colour below it.
    EXPECT_TRUE(nearColor(pixel({200, 192 + 70}), Qt::white, 4));

    // Zoomed in, the card is drawn from the old page at first and rendered anew once the zoom rests.
    f.canvas->setLiveViewport({0, 0, 2});
    f.grab();
    EXPECT_EQ(view->pdfPage().size(), QSize(344, 200));
    ASSERT_TRUE(waitUntil([&] {
        f.grab();
        return view->pdfPage().size() == QSize(688, 400);
    }));
    EXPECT_LE(f.files.pdfs().cachedBytes(), f.files.pdfs().cacheLimitBytes());
}

TEST(FileCard, BadFilesShowWhatTheyCanAndLoseNothing)
{
    FileFixture f;
    const QString bad(QChar::ReplacementCharacter);
    QString rtlName;
    while (rtlName.size() < 296)
        rtlName += QString::fromUtf8("שלום עולם ");
    rtlName = rtlName.left(296) + QStringLiteral(".txt");
    ASSERT_EQ(rtlName.size(), 300);
    const QByteArray real = FileFixture::pdfBytes();
    const struct {
        const char* label;
        QString name;
        QByteArray bytes;
        FilePreview band;
        QString text; // the text preview, for text bands
    } cases[] = {
        {"damaged PDF",
         "damaged.pdf",
         "%PDF-1.4\n%garbage\x01\x02 1 0 obj << /Kids [",
         FilePreview::none,
         {}},
        {"truncated PDF", "truncated.pdf", real.left(100), FilePreview::none, {}},
        {"encrypted PDF", "locked.pdf", FileFixture::handMadePdf(1, true), FilePreview::none, {}},
        {"PDF of 5,000 pages", "long.pdf", FileFixture::handMadePdf(5000), FilePreview::pdf, {}},
        {"zero-byte PDF", "empty.pdf", "", FilePreview::none, {}},
        {"zero-byte text", "empty.txt", "", FilePreview::text, ""},
        {"binary text", "blob.txt", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10), FilePreview::text,
         bad + "PNG\n" + bad + "\n" + bad + bad},
        {"Latin-1 text", "old.txt", "na\xefve", FilePreview::text, "na" + bad + "ve"},
        {"300-character right-to-left name", rtlName, "שלום", FilePreview::text, QString::fromUtf8("שלום")},
    };
    double y = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const StoredFile stored = f.stored(c.name, c.bytes);
        const QString id = f.addFile({40, y}, stored);
        y += 300;
        FileView* view = f.file(id);
        f.canvas->setLiveViewport({0, 40 - y + 300, 1});
        ASSERT_TRUE(waitUntil([&] {
            f.grab();
            return view->availability() != FileView::Availability::checking &&
                   (view->band() != FilePreview::pdf || !view->pdfPage().isNull()) &&
                   (view->band() != FilePreview::text || view->previewText());
        }));
        EXPECT_EQ(view->band(), c.band);
        EXPECT_TRUE(view->saveLinkShown());
        if (c.band == FilePreview::text) {
            EXPECT_EQ(*view->previewText(), c.text);
        }
        if (c.band == FilePreview::pdf) {
            EXPECT_TRUE(nearColor(view->pdfPage().pixel(20, 20), Qt::red));
        }
        EXPECT_EQ(view->cardSize().width(), 320);
        EXPECT_EQ(view->accessibleName(), c.name);
        EXPECT_EQ(f.dataOf(id).name, c.name);
        EXPECT_EQ(f.dataOf(id).size, c.bytes.size());
    }

    // The long name: cut on the card, whole in its tooltip.
    const QString longId = f.canvas->shownNodes().back()->id;
    FileView* longView = f.file(longId);
    QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverMove);
    hover.setPos(longView->nameRect().center());
    f.canvas->scene()->sendEvent(longView, &hover);
    EXPECT_EQ(longView->toolTip(), rtlName);

    // A file removed from the asset folder while shown: opening it finds it gone and the card
    // says so, keeping its name and size.
    LogCapture log;
    const StoredFile doomed = f.stored(QStringLiteral("doomed.txt"), "soon gone");
    const QString id = f.addFile({40, y}, doomed);
    f.canvas->setLiveViewport({0, 40 - y, 1});
    ASSERT_TRUE(f.settled(id));
    ASSERT_TRUE(QFile::remove(*f.assets.pathSync(doomed.assetId)));
    QTest::mouseDClick(f.surface(), Qt::LeftButton, {}, f.cardPoint(id, {100, 30}));
    EXPECT_TRUE(log.contains(QStringLiteral("[pinora] file bytes are missing doomed.txt")));
    EXPECT_TRUE(f.opened.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return f.file(id)->availability() == FileView::Availability::missing; }));
    EXPECT_EQ(f.file(id)->band(), FilePreview::none);
    EXPECT_FALSE(f.file(id)->saveLinkShown());
    EXPECT_EQ(f.file(id)->cardSize(), QSizeF(320, 76));
    EXPECT_EQ(f.dataOf(id).name, "doomed.txt");
    EXPECT_EQ(f.dataOf(id).size, 9);
}

TEST(FileCard, SideHandlesChangeTheWidthInOneStepDownTo200)
{
    FileFixture f;
    const QString id = f.addFile({40, 100}, f.stored(QStringLiteral("notes.txt"), "words"));
    ASSERT_TRUE(f.settled(id));
    f.select(id);
    ResizeHandles* handles = f.file(id)->handles();
    ASSERT_TRUE(handles);
    QRectF right, left;
    for (const auto& h : handles->handles())
        (h.edges == ResizeHandles::Right ? right : left) = h.rect;
    const size_t steps = f.undoSteps();
    f.drag(f.cardPoint(id, right.center()), f.cardPoint(id, right.center() + QPointF(100, 0)));
    EXPECT_EQ(f.node(id)->width, 420);
    EXPECT_EQ(f.undoSteps(), steps + 1);
    EXPECT_EQ(f.file(id)->cardSize(), QSizeF(420, previewBandHeight(420) + 76));
    // A second drag, late enough not to count as a double click; the card is taller now.
    for (const auto& h : handles->handles())
        if (h.edges == ResizeHandles::Left)
            left = h.rect;
    const QPoint from = f.cardPoint(id, left.center());
    QTest::mousePress(f.surface(), Qt::LeftButton, {}, from, QApplication::doubleClickInterval() + 100);
    f.glide(from, from + QPoint(400, 0));
    f.release(from + QPoint(400, 0));
    EXPECT_EQ(f.node(id)->width, 200);
    EXPECT_EQ(f.node(id)->position.x, 260);
}
