#include "canvas/canvas_view.h"
#include "cards/export/board_picture.h"
#include "cards/file/file_view.h"
#include "common/test_util.h"
#include "document/card_geometry.h"
#include "host/local_host_services.h"
#include "persistence/asset_store.h"
#include "persistence/board_document.h"
#include "richtext/stored_html.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

const QString kTree = QStringLiteral(PINORA_TEST_DATA "/export/tree");

State treeState()
{
    const BoardLoad load = loadBoardDocument(std::optional<QByteArray>(test::readFile(kTree + "/board.json")),
                                             initialState(liveContext()), &plainTextToNoteHtml,
                                             QStringLiteral("2024-03-05T09:07:01.250Z"));
    return load.state;
}

NodePtr note(const QString& id, double x, double y, const QString& background)
{
    auto n = std::make_shared<Node>();
    n->id = id;
    n->type = NodeType::text;
    n->position = {x, y};
    n->width = 200;
    n->data = std::make_shared<const NodeData>(TextData{"<p>far away</p>", 15, background});
    return n;
}

// The mean difference of two pictures' channels over a rectangle, 0 to 255.
double meanDifference(const QImage& a, const QImage& b, const QRect& r)
{
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * r.width() * r.height());
}

struct Assets {
    LocalHostServices host{{{BaseDirectory::AppData, kTree}}};
    AssetStore store{host};
};

} // namespace

TEST(BoardPicture, APngMatchesAGrabOfTheCanvas)
{
    Assets assets;
    QTemporaryDir tmp;
    BoardPicture picture(treeState(), "p", assets.store);
    picture.settle();
    const QRectF area = *picture.area();
    // Whole canvas units (a note there is laid out to a fractional height), so the cards sit on
    // the pixel grid and a 2x picture is exactly twice as large.
    EXPECT_EQ(QRectF(area.toRect()), area);
    const auto written = picture.write(tmp.filePath("p.png"), {});
    ASSERT_TRUE(written) << written.error().toStdString();
    const QImage exported(tmp.filePath("p.png"));
    ASSERT_EQ(exported.size(), QSize(int(std::ceil(area.width())), int(std::ceil(area.height()))));
    EXPECT_EQ(exported.size(), written->size);

    // The same board on the canvas, at zoom 1 with the picture's corner at the view's.
    CanvasView& canvas = picture.canvas();
    canvas.resize(exported.size());
    canvas.setLiveViewport({-area.left(), -area.top(), 1});
    const QImage grab = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const NodePtr& node : canvas.shownNodes()) {
        CardView* view = canvas.cardView(node->id);
        const QRect box =
            QRectF(view->pos() - area.topLeft(), view->cardSize()).toAlignedRect().adjusted(4, 4, -4, -4);
        EXPECT_LT(meanDifference(exported, grab, box), 2.0) << node->id.toStdString();
        // The card is there at all: not the bare canvas colour.
        EXPECT_NE(exported.pixel(box.center()), exported.pixel(2, 2)) << node->id.toStdString();
    }
    // The margin is canvas, with no dots unless asked.
    const QRgb corner = exported.pixel(1, 1);
    for (int x = 0; x < int(kPictureMargin) - 2; ++x)
        EXPECT_EQ(exported.pixel(x, 20), corner);
}

TEST(BoardPicture, WritesEachFormatOfTheBoardOrTheSelection)
{
    Assets assets;
    QTemporaryDir tmp;
    BoardPicture picture(treeState(), "h", assets.store);
    // Everything settles, the missing picture and the unreadable PDF included.
    ASSERT_TRUE(picture.settle());
    const QRectF whole = *picture.area();
    const QRectF selection = *picture.area({"sh", "ln"});
    EXPECT_LT(selection.width(), whole.width());

    PictureOptions twice;
    twice.scale = 2;
    twice.nodeIds = {"sh", "ln"};
    ASSERT_TRUE(picture.write(tmp.filePath("sel.png"), twice));
    EXPECT_EQ(QImage(tmp.filePath("sel.png")).size(),
              QSize(int(std::ceil(selection.width() * 2)), int(std::ceil(selection.height() * 2))));

    PictureOptions pdf;
    pdf.format = PictureFormat::pdf;
    ASSERT_TRUE(picture.write(tmp.filePath("h.pdf"), pdf));
    QPdfDocument doc;
    ASSERT_EQ(doc.load(tmp.filePath("h.pdf")), QPdfDocument::Error::None);
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_NEAR(doc.pagePointSize(0).width(), whole.width() * 0.75, 1);
    // Text stays text: the page carries fonts, not only pictures.
    EXPECT_TRUE(test::readFile(tmp.filePath("h.pdf")).contains("/FontDescriptor"));

    PictureOptions svg;
    svg.format = PictureFormat::svg;
    svg.grid = true;
    ASSERT_TRUE(picture.write(tmp.filePath("h.svg"), svg));
    QSvgRenderer renderer(tmp.filePath("h.svg"));
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBoxF().size(), whole.size());
    EXPECT_TRUE(test::readFile(tmp.filePath("h.svg")).contains("Hello"));

    // Cards that are not on the board, and a folder in the way, are refused without a file.
    PictureOptions gone;
    gone.nodeIds = {"nowhere"};
    EXPECT_FALSE(picture.write(tmp.filePath("gone.png"), gone));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("gone.png")));
    QDir().mkdir(tmp.filePath("folder.png"));
    EXPECT_FALSE(picture.write(tmp.filePath("folder.png"), {}));
}

TEST(BoardPicture, ABoardBeyondOneTileIsDrawnInBands)
{
    Assets assets;
    QTemporaryDir tmp;
    State s = treeState();
    s.nodesByBoard =
        s.nodesByBoard.set("q", NodeList{note("top", 0, 0, "#fde68a"), note("bottom", 0, 20000, "#bfdbfe")});
    BoardPicture picture(s, "q", assets.store);
    picture.settle();
    const auto written = picture.write(tmp.filePath("tall.png"), {});
    ASSERT_TRUE(written) << written.error().toStdString();
    EXPECT_GT(written->bands, 1);
    QImageReader reader(tmp.filePath("tall.png"));
    QImageReader::setAllocationLimit(0);
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_GT(image.height(), kPictureTile);
    // Both notes, each in its own band, in their own colours.
    EXPECT_EQ(QColor(image.pixel(int(kPictureMargin) + 100, int(kPictureMargin) + 40)), QColor("#fde68a"));
    EXPECT_EQ(QColor(image.pixel(int(kPictureMargin) + 100, int(kPictureMargin) + 20040)), QColor("#bfdbfe"));
}

TEST(BoardPicture, AFileCardShowsTheFirstPageOfItsPdf)
{
    // A data folder with one PDF whose page is all red.
    QTemporaryDir data;
    QDir(data.path()).mkdir("assets");
    {
        QPdfWriter pdf(data.filePath("assets/red.pdf"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&pdf);
        p.fillRect(QRect(QPoint(0, 0), QSize(pdf.width(), pdf.height())), QColor("#ff0000"));
    }
    LocalHostServices host{{{BaseDirectory::AppData, data.path()}}};
    AssetStore store(host);
    State s = treeState();
    auto card = std::make_shared<Node>();
    card->id = "pdf";
    card->type = NodeType::file;
    card->width = 320;
    card->data = std::make_shared<const NodeData>(FileData{"red", "red.pdf", 1000, "application/pdf"});
    s.nodesByBoard = s.nodesByBoard.set("q", NodeList{card});

    QTemporaryDir tmp;
    BoardPicture picture(s, "q", store);
    ASSERT_TRUE(picture.settle());
    auto* view = qobject_cast<FileView*>(picture.canvas().cardView("pdf"));
    ASSERT_TRUE(view);
    const QRectF band = view->layout().band.translated(view->pos() - picture.area()->topLeft());
    for (const int scale : {1, 2}) {
        PictureOptions options;
        options.scale = scale;
        ASSERT_TRUE(picture.write(tmp.filePath("f.png"), options));
        const QImage image(tmp.filePath("f.png"));
        const QPoint middle = (band.center() * scale).toPoint();
        EXPECT_EQ(QColor(image.pixel(middle)), QColor("#ff0000")) << scale;
    }
}
