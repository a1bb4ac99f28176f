#include "menu_fixture.h"

#include "cards/menu/bundle_text.h"
#include "cards/menu/drop_import.h"
#include "document/bundle.h"
#include "document/node_types.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

AddNodeOptions html(const QString& text)
{
    AddNodeOptions o;
    DataPatch d;
    d.html = text;
    o.data = d;
    return o;
}

Point centerOf(const auto& list)
{
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const NodePtr& n : list) {
        left = std::min(left, n->position.x);
        top = std::min(top, n->position.y);
        right = std::max(right, n->position.x + n->width.value_or(0));
        bottom = std::max(bottom, n->position.y + n->height.value_or(0));
    }
    return {(left + right) / 2, (top + bottom) / 2};
}

void setSystemText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace

TEST(ClipboardBridge, CopyThenPasteOnAnotherBoardGivesNewIdsAtThePointer)
{
    MenuFixture f;
    const QString a = f.add(NodeType::text, {0, 0}, html(QStringLiteral("<p>alpha</p>")));
    const QString b = f.add(NodeType::text, {200, 100}, html(QStringLiteral("<p>beta</p>")));
    f.store.selectNodes(f.home, {a, b});
    f.key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(f.store.state().clipboard);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "alpha\nbeta");
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(kCardsMime)));

    // Another board, with the pointer over the canvas.
    const QString tile = f.add(NodeType::board, {600, 400});
    const QString other = f.node(tile)->dataAs<BoardData>()->boardId;
    f.store.switchBoard(other);
    f.hover(QPoint(300, 250));
    f.key(Qt::Key_V, Qt::ControlModifier);
    const NodeList pasted = f.cards(other);
    ASSERT_EQ(pasted.size(), 2u); // once, not once per widget the key passed
    for (const NodePtr& n : pasted) {
        EXPECT_NE(n->id, a);
        EXPECT_NE(n->id, b);
        EXPECT_TRUE(n->selected);
    }
    const QPointF pointer = f.canvas->toCanvas(QPointF(300, 250));
    EXPECT_NEAR(centerOf(pasted).x, pointer.x(), 1);
    EXPECT_NEAR(centerOf(pasted).y, pointer.y(), 1);

    // The pointer has left the canvas: the middle of the view.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.surface(), &leave);
    f.store.selectNodes(other, {});
    f.key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(f.cards(other).size(), 4u);
    const std::vector<NodePtr> second = {f.cards(other)[2], f.cards(other)[3]};
    const QPointF middle = f.canvas->toCanvas(QRectF(f.surface()->rect()).center());
    EXPECT_NEAR(centerOf(second).x, middle.x(), 1);
    EXPECT_NEAR(centerOf(second).y, middle.y(), 1);
}

TEST(ClipboardBridge, CutAndPasteTwice)
{
    MenuFixture f;
    const QString a = f.add(NodeType::text, {0, 0});
    f.store.selectNodes(f.home, {a});
    f.key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(f.cards().empty());
    f.key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(f.cards().size(), 1u);
    EXPECT_EQ(f.cards()[0]->id, a); // the cut card itself comes back
    f.key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(f.cards().size(), 2u);
    EXPECT_NE(f.cards()[1]->id, a); // then a fresh copy
}

TEST(ClipboardBridge, AnotherProgramsCopyIsNotOurCards)
{
    MenuFixture f;
    const QString a = f.add(NodeType::text, {0, 0}, html(QStringLiteral("<p>alpha</p>")));
    f.store.selectNodes(f.home, {a});
    f.key(Qt::Key_C, Qt::ControlModifier);
    f.hover(QPoint(400, 300));

    const struct {
        const char* copied;
        const char* link; // the link card it makes, or null for nothing
    } cases[] = {
        {"hello there", nullptr},
        {"www.example.com", "https://www.example.com/"},
        {"  HTTP://Example.org/a?b=1  ", "http://example.org/a?b=1"},
        {"https://example.com/a b", nullptr},
        {"example.com", nullptr},
        {"https://localhost:8080", "https://localhost:8080/"},
        {"https://intranet", nullptr},
    };
    for (const auto& c : cases) {
        setSystemText(QString::fromUtf8(c.copied));
        const size_t before = f.cards().size();
        f.key(Qt::Key_V, Qt::ControlModifier);
        if (!c.link) {
            EXPECT_EQ(f.cards().size(), before) << c.copied;
            continue;
        }
        ASSERT_EQ(f.cards().size(), before + 1) << c.copied;
        const NodePtr link = f.cards()[before];
        EXPECT_EQ(link->type, NodeType::url);
        EXPECT_EQ(link->dataAs<UrlData>()->url, QString::fromUtf8(c.link));
    }
    // Our own text without the marker (a clipboard that kept only plain text) is still ours.
    setSystemText(QStringLiteral("alpha"));
    const size_t before = f.cards().size();
    f.key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(f.cards().size(), before + 1);
    EXPECT_EQ(f.cards()[before]->type, NodeType::text);
}

TEST(ClipboardBridge, TextFieldsKeepTheirKeysAndNoSelectionCopiesNothing)
{
    MenuFixture f;
    auto* field = new QLineEdit(f.window.get());
    field->setGeometry(10, 10, 200, 24);
    field->show();
    const QString a = f.add(NodeType::text, {300, 300}, html(QStringLiteral("<p>alpha</p>")));
    f.store.selectNodes(f.home, {a});
    field->setText(QStringLiteral("typed"));
    field->selectAll();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(f.store.state().clipboard);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "typed");
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(f.node(a));

    // Nothing selected: copy leaves the system clipboard alone.
    f.canvas->setFocus();
    f.store.selectNodes(f.home, {});
    f.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(f.store.state().clipboard);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "typed");
}

TEST(BundleText, PlainTextOfCards)
{
    MenuFixture f;
    const QString column = f.add(NodeType::column, {0, 0});
    const QString columnBoard = f.node(column)->dataAs<ColumnData>()->boardId;
    f.store.renameBoard(columnBoard, QStringLiteral("Ideas"));
    f.add(NodeType::text, {0, 0}, html(QStringLiteral("<p>a</p>")), columnBoard);
    AddNodeOptions todo;
    DataPatch items;
    items.items = std::vector<TodoItem>{{QStringLiteral("t1"), QStringLiteral("b"), false, {}},
                                        {QStringLiteral("t2"), QStringLiteral("   "), true, {}}};
    todo.data = items;
    f.add(NodeType::todo, {0, 100}, todo, columnBoard);
    EXPECT_EQ(bundlePlainText(collectBundle(f.store.state(), f.home, {column})), "Ideas\n  a\n  [ ] b");

    AddNodeOptions link;
    DataPatch url;
    url.url = QStringLiteral("https://example.com/");
    link.data = url;
    AddNodeOptions file;
    DataPatch name;
    name.name = QStringLiteral("report.pdf");
    file.data = name;
    AddNodeOptions done;
    DataPatch doneItems;
    doneItems.items = std::vector<TodoItem>{{QStringLiteral("t3"), QStringLiteral("ship"), true, {}}};
    done.data = doneItems;
    const QStringList ids = {f.add(NodeType::title, {0, 0}, html(QStringLiteral("<p>Plan</p>"))),
                             f.add(NodeType::shape, {0, 0}),
                             f.add(NodeType::url, {0, 0}, link),
                             f.add(NodeType::file, {0, 0}, file),
                             f.add(NodeType::todo, {0, 0}, done),
                             f.add(NodeType::text, {0, 0}, html(QStringLiteral("<p>one</p><p>two</p>")))};
    const QString tile = f.add(NodeType::board, {0, 0});
    f.store.renameBoard(f.node(tile)->dataAs<BoardData>()->boardId, QStringLiteral("Trips"));
    QStringList all = ids;
    all << tile;
    EXPECT_EQ(bundlePlainText(collectBundle(f.store.state(), f.home, all)),
              "Plan\nhttps://example.com/\nreport.pdf\n[x] ship\none\ntwo\nTrips");
}

TEST(ClipboardBridge, PastedFilesBecomeCardsAtThePastePoint)
{
    MenuFixture f;
    const QString path = f.tmp.filePath(QStringLiteral("notes.txt"));
    writeFile(path, "some notes");
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    data->setText(path);
    QGuiApplication::clipboard()->setMimeData(data);
    f.hover(QPoint(450, 350));
    f.key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return f.cards().size() == 1; }));
    const NodePtr card = f.cards()[0];
    EXPECT_EQ(card->type, NodeType::file);
    EXPECT_EQ(card->dataAs<FileData>()->name, "notes.txt");
    const QPointF p = f.canvas->toCanvas(QPointF(450, 350));
    EXPECT_NEAR(card->position.x + card->width.value_or(defaultSize(NodeType::file).width) / 2, p.x(), 1);
}

TEST(ClipboardBridge, APastedPictureBecomesAnImageCard)
{
    MenuFixture f;
    QImage shot(320, 200, QImage::Format_RGB32);
    shot.fill(Qt::darkMagenta);
    auto* data = new QMimeData;
    data->setImageData(shot);
    QGuiApplication::clipboard()->setMimeData(data);
    f.hover(QPoint(400, 300));
    f.key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return f.cards().size() == 1; }));
    const auto* image = f.cards()[0]->dataAs<ImageData>();
    ASSERT_TRUE(image && image->assetId);
    EXPECT_EQ(image->naturalWidth, 320);
    EXPECT_EQ(image->naturalHeight, 200);
    const auto blob = f.assets.getSync(*image->assetId);
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->mime, "image/png");
}

TEST(ClipboardBridge, APastedFolderGetsTheSameNoticeAsADroppedOne)
{
    MenuFixture f;
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder)});
    EXPECT_TRUE(f.clipboard().paste(&data)) << "taken: nothing else is made of it";
    ASSERT_TRUE(f.notices.notice());
    EXPECT_EQ(f.notices.notice()->message, folderNotice());
    EXPECT_TRUE(f.cards().empty());
}
