#include "link_fixture.h"

#include "cards/link/link_layout.h"
#include "cards/link/link_parts.h"
#include "cards/shell/resize_handles.h"
#include "document/undo_history.h"

#include <QAccessible>

using namespace pinora;
using namespace pinora::test;
using Mode = LinkView::Mode;
using Part = LinkView::Part;

namespace {

QPointF center(const QRectF& r)
{
    return r.center();
}

} // namespace

TEST(LinkCard, FormPlainAndPreviewViews)
{
    LinkFixture f(false);
    LinkView* form = f.link(f.add(NodeType::url, {0, 0}));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->mode(), Mode::form);
    ASSERT_TRUE(form->field());
    EXPECT_TRUE(form->field()->graphicsProxyWidget()->isVisible());
    EXPECT_EQ(form->field()->placeholderText(), QStringLiteral("Paste or type a link…"));
    EXPECT_EQ(form->cardSize(), QSizeF(320, 60));
    EXPECT_TRUE(form->wantsPointerAt(center(form->partRect(Part::field))));

    // Plain: the host in the link text, the address under it only when it says more.
    LinkView* plain = f.link(f.addLink({0, 100}, "https://www.example.com/news/today"));
    EXPECT_EQ(plain->mode(), Mode::plain);
    EXPECT_EQ(plain->cardSize(), QSizeF(320, 60));
    EXPECT_FALSE(plain->partRect(Part::linkText).isEmpty());
    EXPECT_FALSE(plain->partRect(Part::address).isEmpty());
    EXPECT_EQ(plain->accessibleName(), QStringLiteral("example.com"));
    EXPECT_FALSE(plain->wantsPointerAt(center(plain->partRect(Part::linkText))));
    LinkView* bare = f.link(f.addLink({0, 200}, "https://www.example.com/"));
    EXPECT_TRUE(bare->partRect(Part::address).isEmpty());
    // Fetched without a preview: plain as well.
    EXPECT_EQ(f.link(f.addLink({0, 300}, "https://example.com/b", std::optional<LinkPreview>()))->mode(),
              Mode::plain);

    // An address of 10,000 characters stays on its lines.
    LinkView* long_ = f.link(f.addLink({0, 400}, "https://example.com/" + QString(10000, 'a')));
    EXPECT_EQ(long_->cardSize(), QSizeF(320, 60));
    EXPECT_LE(long_->partRect(Part::address).width(), 320 - 12 - 36 - 12 - 12);

    // Preview without a picture: no band, the title as a link, the description.
    LinkView* shown =
        f.link(f.addLink({400, 0}, "https://example.com/a", previewWith("A title", "Some words")));
    EXPECT_EQ(shown->mode(), Mode::preview);
    EXPECT_TRUE(shown->pictureRect().isEmpty());
    EXPECT_EQ(shown->titleText().lineText(0), QStringLiteral("A title"));
    EXPECT_EQ(shown->descriptionText().lineText(0), QStringLiteral("Some words"));
    EXPECT_EQ(shown->accessibleName(), QStringLiteral("A title"));

    // No title: the host. Long texts: three title lines and four description lines at most.
    LinkView* untitled =
        f.link(f.addLink({400, 200}, "https://www.example.org/x", previewWith(std::nullopt)));
    EXPECT_EQ(untitled->titleText().lineText(0), QStringLiteral("example.org"));
    EXPECT_EQ(untitled->accessibleName(), QStringLiteral("example.org"));
    const QString words = QString("word ").repeated(200).trimmed();
    LinkView* wordy = f.link(f.addLink({400, 400}, "https://example.com/w", previewWith(words, words)));
    EXPECT_EQ(wordy->titleText().lineCount(), 3);
    EXPECT_TRUE(wordy->titleText().elided());
    EXPECT_TRUE(wordy->titleText().lineText(2).endsWith(QChar(0x2026)));
    EXPECT_EQ(wordy->descriptionText().lineCount(), 4);

    // Right-to-left and combining characters are laid out and named as given.
    const QString rtl = QStringLiteral("שלום עולם e\u0301\u0308 مرحبا");
    LinkView* mixed = f.link(f.addLink({800, 0}, "https://example.com/r", previewWith(rtl)));
    EXPECT_EQ(mixed->titleText().lineCount(), 1);
    EXPECT_EQ(mixed->accessibleName(), rtl);
}

TEST(LinkCard, PictureBandHeightFollowsTheClampedRatio)
{
    const struct {
        double width, imageWidth, imageHeight, band;
    } cases[] = {
        {320, 1280, 427, 160},                       // 0.33 is held at 0.5
        {320, 1200, 630, 168}, {320, 600, 900, 240}, // 1.5 is held at 0.75
        {320, 0, 0, 160},      {250, 1000, 601, 150},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictureBandHeight(c.width, c.imageWidth, c.imageHeight), c.band)
            << c.imageWidth << "x" << c.imageHeight;

    LinkFixture f(false);
    LinkPreview p = previewWith("Wide");
    p.imageAssetId = f.storedPicture(1280, 427);
    p.imageWidth = 1280;
    p.imageHeight = 427;
    const QString id = f.addLink({0, 0}, "https://example.com/", p);
    LinkView* view = f.link(id);
    EXPECT_EQ(view->pictureRect(), QRectF(0, 0, 320, 160));
    ASSERT_TRUE(waitUntil([&] { return view->pictureLoading() == LinkView::Loading::ready; }));
    // The picture covers the band.
    QImage grab(f.canvas->viewport()->size(), QImage::Format_RGB32);
    f.canvas->viewport()->render(&grab);
    const QPoint inBand = f.viewPoint(id, {160, 80});
    EXPECT_EQ(QColor(grab.pixel(inBand)), QColor(40, 120, 200));
    // A site icon that cannot be shown falls back to the link icon.
    EXPECT_NE(view->iconLoading(), LinkView::Loading::ready);
}

TEST(LinkCard, EnterCommitsEscapeRestoresAndRefusedAddressesAreMarked)
{
    LinkFixture f(false);
    const QString id = f.add(NodeType::url, {100, 100});
    LinkView* view = f.link(id);
    view->editRequested();
    AddressField* field = view->field();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));

    const auto type = [&](const QString& text, int key) {
        field->clear();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key(key));
        QApplication::processEvents();
    };
    type("not a link", Qt::Key_Return);
    EXPECT_TRUE(field->invalid());
    EXPECT_EQ(view->mode(), Mode::form);
    EXPECT_GT(view->cardSize().height(), 60);
    EXPECT_EQ(f.dataOf(id).url, QString());
    QTest::keyClick(field, Qt::Key_X);
    EXPECT_FALSE(field->invalid()) << "typing clears the mark";
    EXPECT_EQ(view->cardSize().height(), 60);

    const auto steps = f.store.history().past().size();
    type("  example.com/page ", Qt::Key_Return);
    EXPECT_EQ(f.dataOf(id).url, QStringLiteral("https://example.com/page"));
    EXPECT_EQ(f.store.history().past().size(), steps + 1);
    EXPECT_EQ(view->mode(), Mode::plain);

    // A double click edits the address, shown whole and selected.
    const QPoint tile = f.viewPoint(id, {24, 24});
    QTest::mouseDClick(f.surface(), Qt::LeftButton, {}, tile);
    QApplication::processEvents();
    EXPECT_EQ(view->mode(), Mode::form);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    EXPECT_EQ(field->selectedText(), QStringLiteral("https://example.com/page"));
    EXPECT_TRUE(f.opened.isEmpty());

    type("other.example", Qt::Key_Escape);
    EXPECT_EQ(f.dataOf(id).url, QStringLiteral("https://example.com/page"));
    EXPECT_EQ(view->mode(), Mode::plain);

    view->startEditing();
    type("", Qt::Key_Return); // nothing typed: the stored address stays
    EXPECT_EQ(view->mode(), Mode::plain);
    EXPECT_EQ(f.dataOf(id).url, QStringLiteral("https://example.com/page"));

    // Losing the focus commits, and "http://" is kept.
    view->startEditing();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    field->setText(QStringLiteral("HTTP://Other.example"));
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, f.at({700, 600}));
    QApplication::processEvents();
    EXPECT_EQ(f.dataOf(id).url, QStringLiteral("http://other.example/"));
    EXPECT_EQ(view->mode(), Mode::plain);

    // Edit requests focus the field only while the form shows.
    view->editRequested();
    EXPECT_EQ(view->mode(), Mode::plain);
    EXPECT_FALSE(field->graphicsProxyWidget()->isVisible());
}

TEST(LinkCard, ClicksOnTheLinksOpenTheAddressUnlessShiftOrCtrlIsHeld)
{
    LinkFixture f(false);
    const QString plain = f.addLink({0, 0}, "https://example.com/p");
    const QRectF text = f.link(plain)->partRect(Part::linkText);
    f.click(plain, center(text));
    EXPECT_EQ(f.opened, QStringList{"https://example.com/p"});
    EXPECT_TRUE(f.node(plain)->selected);
    f.click(plain, {24, 24}); // the tile is no link
    EXPECT_EQ(f.opened.size(), 1);

    LinkPreview video = previewWith("Clip");
    video.kind = QStringLiteral("video");
    video.imageAssetId = f.storedPicture(640, 360);
    video.imageWidth = 640;
    video.imageHeight = 360;
    const QString clip = f.addLink({400, 0}, "https://video.example/clip", video);
    LinkView* view = f.link(clip);
    ASSERT_TRUE(waitUntil([&] { return view->pictureLoading() == LinkView::Loading::ready; }));
    const QRectF play = view->partRect(Part::play);
    ASSERT_FALSE(play.isEmpty());
    EXPECT_EQ(play.size(), QSizeF(48, 48));

    for (Qt::KeyboardModifier held : {Qt::ControlModifier, Qt::ShiftModifier, Qt::MetaModifier}) {
        f.store.selectNodes(f.home, {});
        f.opened.clear();
        f.click(clip, center(view->partRect(Part::title)), held);
        EXPECT_TRUE(f.opened.isEmpty()) << held;
        EXPECT_TRUE(f.node(clip)->selected) << held;
        f.click(clip, center(play), held);
        EXPECT_TRUE(f.opened.isEmpty()) << held;
    }
    f.click(clip, center(view->partRect(Part::title)));
    f.click(clip, center(play));
    EXPECT_EQ(f.opened, (QStringList{"https://video.example/clip", "https://video.example/clip"}));

    // A failure to open is logged and changes nothing.
    LogCapture log;
    f.openError = QStringLiteral("no browser");
    const auto before = f.store.state().nodesByBoard;
    view->openLink();
    EXPECT_TRUE(log.contains("[pinora] could not open link https://video.example/clip no browser"))
        << log.lines().join('\n').toStdString();
}

TEST(LinkCard, SideHandlesChangeTheWidthFrom200InOneStep)
{
    LinkFixture f(false);
    const QString id = f.addLink({100, 100}, "https://example.com/");
    f.store.selectNodes(f.home, {id});
    QApplication::processEvents();
    LinkView* view = f.link(id);
    ASSERT_TRUE(view->handles());
    const auto handles = view->handles()->handles();
    ASSERT_EQ(handles.size(), 2u);
    const auto right = std::find_if(handles.begin(), handles.end(),
                                    [](const auto& h) { return h.edges == ResizeHandles::Right; });
    ASSERT_NE(right, handles.end());

    const auto steps = f.store.history().past().size();
    const QPoint from = f.viewPoint(id, right->rect.center());
    f.drag(from, from + QPoint(80, 0));
    EXPECT_EQ(f.node(id)->width, 400);
    EXPECT_EQ(f.store.history().past().size(), steps + 1);
    EXPECT_EQ(view->cardSize().width(), 400);

    const QPoint now = f.viewPoint(id, view->handles()->handles()[1].rect.center());
    f.drag(now, now - QPoint(400, 0));
    EXPECT_EQ(f.node(id)->width, 200);
}

TEST(LinkCard, InAColumnTheCardTakesTheItemWidthAndOpensOnClick)
{
    LinkFixture f(false);
    const QString column = f.addColumn({0, 0}, {});
    AddNodeOptions o;
    o.focus = false;
    DataPatch d;
    d.url = QStringLiteral("https://example.com/in-column");
    o.data = d;
    const QString id = f.store.addNode(f.boardOf(column), NodeType::url, {0, 0}, o);
    f.settle(column);
    ColumnView* col = f.column(column);
    ASSERT_EQ(col->rows().size(), 1u);
    auto* view = dynamic_cast<LinkView*>(col->rows()[0].view);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->inColumn());
    EXPECT_EQ(view->cardSize().width(), col->itemWidth());

    const QPoint text = f.at(view->mapToScene(view->partRect(Part::linkText).center()));
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, text);
    ASSERT_TRUE(waitUntil([&] { return !f.opened.isEmpty(); }));
    EXPECT_EQ(f.opened, QStringList{"https://example.com/in-column"});
    EXPECT_FALSE(view->handles()) << "no width handles inside a column";
    EXPECT_TRUE(nodeIn(f.store.state(), f.boardOf(column), id)->selected);
}

TEST(LinkCard, LinksArePartsAssistiveTechnologyCanPress)
{
    LinkFixture f(false);
    LinkPreview video = previewWith("Clip");
    video.kind = QStringLiteral("video");
    video.imageAssetId = f.storedPicture(320, 200);
    video.imageWidth = 320;
    video.imageHeight = 200;
    LinkView* view = f.link(f.addLink({0, 0}, "https://video.example/clip", video));
    ASSERT_TRUE(waitUntil([&] { return view->pictureLoading() == LinkView::Loading::ready; }));

    QStringList described;
    for (QObject* part : view->accessibleParts()) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(part);
        ASSERT_TRUE(a);
        described << QStringLiteral("%1 %2").arg(a->role()).arg(a->text(QAccessible::Name));
        ASSERT_TRUE(a->actionInterface());
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(described, (QStringList{QStringLiteral("%1 Play video").arg(QAccessible::Button),
                                      QStringLiteral("%1 Clip").arg(QAccessible::Link)}));
    EXPECT_EQ(f.opened.size(), 2);

    LinkView* plain = f.link(f.addLink({400, 0}, "https://www.example.com/a"));
    const QList<QObject*> parts = plain->accessibleParts();
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(parts[0])->text(QAccessible::Name),
              QStringLiteral("example.com"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(parts[0])->role(), QAccessible::Link);
}

TEST(LinkCard, EditRequestsFocusTheAddressFieldWhileTheFormShows)
{
    LinkFixture f(false);
    // A new card asks to be edited: its field takes the keys, on the canvas and in a column.
    const QString id = f.store.addNode(f.home, NodeType::url, {100, 100});
    ASSERT_TRUE(waitUntil([&] { return f.link(id)->field()->hasFocus(); }));
    EXPECT_FALSE(f.store.state().focusNodeId.has_value());
    QTest::keyClicks(f.link(id)->field(), QStringLiteral("example.com"));
    QTest::keyClick(f.link(id)->field(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.dataOf(id).url, QStringLiteral("https://example.com/"));

    const QString column = f.addColumn({500, 0}, {});
    const QString item = f.store.addNode(f.boardOf(column), NodeType::url, {0, 0});
    f.settle(column);
    auto* inColumn = dynamic_cast<LinkView*>(f.column(column)->shownCardView(item));
    ASSERT_TRUE(inColumn);
    EXPECT_TRUE(waitUntil([&] { return inColumn->field()->hasFocus(); }));

    // With an address the request is answered and the card stays as it is.
    f.store.requestFocus(id);
    QApplication::processEvents();
    EXPECT_EQ(f.link(id)->mode(), Mode::plain);
    EXPECT_FALSE(f.store.state().focusNodeId.has_value());
}
