#include "menu_fixture.h"

#include "cards/menu/card_menu.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>

using namespace pinora;
using namespace pinora::test;

// With link and image cards left without a view, nothing the user does from the menu or a
// paste makes one: the canvas would have nothing of theirs to draw.
TEST(CreatableKinds, TheMenuAndPastesMakeOnlyKindsWithAView)
{
    MenuFixture f;
    f.registry.registerView(NodeType::url, {});
    f.registry.registerView(NodeType::image, {});
    f.commands.setCanCreate([&](NodeType kind) { return f.registry.has(kind); });

    // "Add here" leaves out Link; the kinds with a view are all there.
    const CanvasMenuRequest pane{CanvasMenuRequest::Kind::pane, f.home, {}, {300, 200}};
    const MenuModel model = buildMenuModel(f.store.state(), pane, f.menu().actions());
    EXPECT_EQ(model.item(QStringLiteral("add-url")), nullptr);
    for (const char* kept : {"add-text", "add-todo", "add-title", "add-board", "add-column", "add-shape"})
        EXPECT_NE(model.item(QString::fromLatin1(kept)), nullptr) << kept;

    // A pasted web address is left to the system.
    QMimeData address;
    address.setText(QStringLiteral("https://example.com/page"));
    EXPECT_FALSE(f.clipboard().paste(&address));

    // A pasted picture and a picture file fail as files that could not be stored; a file of
    // another type still becomes a file card.
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::darkCyan);
    QMimeData picture;
    picture.setImageData(shot);
    f.clipboard().paste(&picture);
    const QString png = f.tmp.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(shot.save(png));
    const QString txt = f.tmp.filePath(QStringLiteral("notes.txt"));
    writeFile(txt, "some notes");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(png), QUrl::fromLocalFile(txt)});
    f.clipboard().paste(&files);
    ASSERT_TRUE(waitUntil([&] { return !f.imports().busy(); }));
    ASSERT_EQ(f.cards().size(), 1u);
    EXPECT_EQ(f.cards()[0]->type, NodeType::file);
    ASSERT_TRUE(f.notices.notice().has_value());
    EXPECT_EQ(f.notices.notice()->message, couldNotStoreNotice(QStringLiteral("photo.png")));
}
