// Notes shown inside a column edit in place too, at the point clicked.
#include "cards/column/column_view.h"
#include "cards/note/editor_registry.h"
#include "cards/note/note_view.h"
#include "cards/note/text_toolbars.h"
#include "cards/note/title_view.h"
#include "column_fixture.h"
#include "common/test_util.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

TEST(NoteEditColumn, ClickOnAnItemEditsItAtThePoint)
{
    ColumnFixture f;
    const QString col = f.addColumn({100, 100}, {QStringLiteral("first"), QStringLiteral("second")});
    ColumnView* view = f.column(col);
    const auto& row = view->rows().at(1);
    const QString child = row.id;
    // Just before the first letter of the second note.
    const QPointF local = view->rowRect(1).topLeft() + QPointF(NoteView::kPadX + 1, NoteView::kPadY + 6);
    const QPoint at = f.canvas->mapFromScene(view->mapToScene(local));
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitUntil([&] {
        auto* e = EditorRegistry::instance().editor(child);
        return e && e->hasFocus();
    }));
    RichTextEditor* e = EditorRegistry::instance().editor(child);
    EXPECT_EQ(e->textCursor().position(), 0);
    QTest::keyClicks(e, QStringLiteral("2nd "));
    QTest::keyClick(e, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !EditorRegistry::instance().editor(child); }));
    const auto found = findNode(f.store.state(), f.boardOf(col), child);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->node->dataAs<TextData>()->html, QStringLiteral("<p>2nd second</p>"));
}

TEST(NoteEditColumn, ItemsShowTheirToolbarWhileSelectedThere)
{
    ColumnFixture f;
    const QString col = f.addColumn({100, 100}, {QStringLiteral("note")});
    AddNodeOptions o;
    o.focus = false;
    const QString title = f.store.addNode(f.boardOf(col), NodeType::title, {0, 0}, o);
    ColumnView* view = f.column(col);
    ASSERT_EQ(view->rows().size(), 2u);
    auto* noteView = dynamic_cast<NoteView*>(view->rows()[0].view);
    auto* titleView = dynamic_cast<TitleView*>(view->rows()[1].view);
    ASSERT_TRUE(noteView && titleView);

    f.store.selectChild(f.boardOf(col), title);
    ASSERT_TRUE(titleView->toolbar());
    EXPECT_TRUE(f.canvas->isToolbarShown(titleView->toolbar()));
    EXPECT_FALSE(titleView->toolbar()->rotateLeft()) << "no quarter turns inside a column";
    titleView->toolbar()->stepper()->largerButton()->click();
    const auto found = findNode(f.store.state(), f.boardOf(col), title);
    EXPECT_EQ(found->node->dataAs<TitleData>()->fontSize, 28);

    f.store.selectChild(f.boardOf(col), view->rows()[0].id);
    EXPECT_FALSE(f.canvas->isToolbarShown(titleView->toolbar()));
    ASSERT_TRUE(noteView->toolbar());
    EXPECT_TRUE(f.canvas->isToolbarShown(noteView->toolbar()));
    f.store.selectChild(f.boardOf(col), std::nullopt);
    EXPECT_FALSE(f.canvas->isToolbarShown(noteView->toolbar()));
}
