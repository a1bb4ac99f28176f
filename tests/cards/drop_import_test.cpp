#include "menu_fixture.h"

#include "document/node_types.h"
#include "persistence/import_operations.h"

#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

struct DropFixture : MenuFixture {
    QStringList shown; // every notice, in order

    DropFixture()
    {
        QObject::connect(&notices, &NoticeStore::changed, [this] {
            if (notices.notice())
                shown << notices.notice()->message;
        });
    }

    QString file(const QString& name, const QByteArray& bytes = "content")
    {
        const QString path = tmp.filePath(QStringLiteral("in/") + name);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, bytes);
        return path;
    }
    bool settle()
    {
        return waitUntil([this] { return !imports().busy(); });
    }
};

// The point a card was added around: centred across, its top 16 units above.
Point addedAt(const Node& n, double width)
{
    return {n.position.x + width / 2, n.position.y + 16};
}

} // namespace

TEST(DropImport, FilesCascadeAndAFailureLeavesNoGap)
{
    DropFixture f;
    const Point p{100, 50};
    f.imports().importFiles({f.file("a.txt"), f.file("b.csv"), f.file("c.md")}, p);
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.cards().size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const Point at = addedAt(*f.cards()[k], defaultSize(NodeType::file).width);
        EXPECT_EQ(at.x, p.x + 24 * double(k));
        EXPECT_EQ(at.y, p.y + 24 * double(k));
    }
    EXPECT_EQ(f.cards()[1]->dataAs<FileData>()->mime, "text/csv");
    EXPECT_EQ(f.cards()[1]->dataAs<FileData>()->size, 7);
    EXPECT_TRUE(f.cards()[2]->selected); // the last one ends up selected

    // The second file fails: the third takes its place.
    LogCapture log;
    const Point q{1000, 1000};
    f.imports().importFiles({f.file("d.txt"), f.file("broken.png", "not a picture"), f.file("e.txt")}, q);
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.cards().size(), 5u);
    EXPECT_EQ(f.cards()[3]->dataAs<FileData>()->name, "d.txt");
    EXPECT_EQ(f.cards()[4]->dataAs<FileData>()->name, "e.txt");
    const Point third = addedAt(*f.cards()[4], defaultSize(NodeType::file).width);
    EXPECT_EQ(third.x, q.x + 24);
    EXPECT_EQ(third.y, q.y + 24);
    EXPECT_TRUE(f.shown.contains("Could not store broken.png."));
    EXPECT_TRUE(log.contains(QStringLiteral("[pinora] could not import file broken.png")));
}

TEST(DropImport, PicturesBecomeImageCardsOfTheirSize)
{
    DropFixture f;
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = f.tmp.filePath(QStringLiteral("shot.png"));
    ASSERT_TRUE(picture.save(path));
    f.imports().importFiles({path}, {0, 0});
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.cards().size(), 1u);
    const Node& card = *f.cards()[0];
    EXPECT_EQ(card.type, NodeType::image);
    const auto* data = card.dataAs<ImageData>();
    ASSERT_TRUE(data && data->assetId);
    EXPECT_EQ(data->naturalWidth, 200);
    EXPECT_EQ(data->naturalHeight, 100);
    const QSizeF size = newImageCardSizeOnScreen(200, 100);
    EXPECT_EQ(card.width, size.width());
    EXPECT_EQ(card.height, size.height());
    EXPECT_TRUE(f.assets.getSync(*data->assetId));
}

TEST(DropImport, FilesDroppedOnAColumnKeepTheirOrderAtTheIndex)
{
    DropFixture f;
    const QString column = f.add(NodeType::column, {0, 0});
    const QString board = f.node(column)->dataAs<ColumnData>()->boardId;
    for (int i = 0; i < 3; ++i)
        f.add(NodeType::text, {0, 0}, {}, board);
    DropTarget target{board, column, 2};
    f.imports().importFiles({f.file("1.txt"), f.file("2.txt"), f.file("3.txt"), f.file("4.txt")}, {500, 500},
                            target);
    ASSERT_TRUE(f.settle());
    const NodeList rows = f.cards(board);
    ASSERT_EQ(rows.size(), 7u);
    for (int i = 0; i < 4; ++i) {
        const auto* data = rows[size_t(2 + i)]->dataAs<FileData>();
        ASSERT_TRUE(data) << i;
        EXPECT_EQ(data->name, QStringLiteral("%1.txt").arg(i + 1));
    }
    EXPECT_EQ(f.cards().size(), 1u); // nothing on the board itself
}

TEST(DropImport, AFolderDroppedOnTheCanvasIsReportedAndTheFilesStillCome)
{
    DropFixture f;
    const QString folder = f.tmp.filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(f.file("x.txt")),
                   QUrl::fromLocalFile(f.file("y.txt"))});
    const QPoint p(300, 200);
    QDragEnterEvent enter(p, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(f.surface(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(p, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(f.surface(), &move);
    QDropEvent drop(QPointF(p), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(f.surface(), &drop);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.shown.count(folderNotice()), 1);
    ASSERT_EQ(f.cards().size(), 2u);
    const QPointF at = f.canvas->toCanvas(QPointF(p));
    EXPECT_NEAR(addedAt(*f.cards()[0], defaultSize(NodeType::file).width).x, at.x(), 0.5);
    delete data;

    // A folder that slipped through as a file, with no type: the folder notice too.
    f.shown.clear();
    f.imports().importFiles({f.tmp.filePath(QStringLiteral("vanished"))}, {0, 0});
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.shown, QStringList{folderNotice()});
    EXPECT_EQ(f.cards().size(), 2u);
}

TEST(DropImport, FilesLandOnTheBoardTheyWereDroppedOnAfterASwitch)
{
    DropFixture f;
    const QString tile = f.add(NodeType::board, {600, 600});
    const QString other = f.node(tile)->dataAs<BoardData>()->boardId;
    f.imports().importFiles({f.file("one.txt"), f.file("two.txt")}, {0, 0});
    // The user moves on to another board while the files are being stored.
    f.store.switchBoard(other);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.cards(other).size(), 0u);
    EXPECT_EQ(f.cards(f.home).size(), 3u);
}

TEST(DropImport, PastedWebAddresses)
{
    const struct {
        const char* text;
        const char* address; // null: nothing
    } cases[] = {
        {"https://example.com", "https://example.com/"},
        {"WWW.Example.com/path", "https://www.example.com/path"},
        {"http://example.com/a b", nullptr},
        {"https://example.com\tx", nullptr},
        {"example.com", nullptr},
        {"ftp://example.com", nullptr},
        {"www.example.com and more", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = pastedWebAddress(QString::fromUtf8(c.text));
        if (c.address)
            EXPECT_EQ(got, QString::fromUtf8(c.address)) << c.text;
        else
            EXPECT_FALSE(got) << c.text;
    }
}
