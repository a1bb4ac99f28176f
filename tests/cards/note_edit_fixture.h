#pragma once

#include "cards/note/editor_registry.h"
#include "cards/note/note_view.h"
#include "cards/note/rich_text_editor.h"
#include "cards/note/text_toolbars.h"
#include "cards/note/title_view.h"
#include "cards_fixture.h"
#include "common/test_util.h"

#include <QTest>

namespace pinora::test {

// A shown canvas with real card views, plus helpers to edit notes and titles through it.
struct NoteEditFixture : CardsFixture {
    QString addNote(const QString& html, Point p = {100, 100})
    {
        AddNodeOptions o;
        DataPatch d;
        d.html = html;
        o.data = d;
        return add(NodeType::text, p, o);
    }
    QString addTitle(const QString& html, Point p = {100, 300})
    {
        AddNodeOptions o;
        DataPatch d;
        d.html = html;
        o.data = d;
        return add(NodeType::title, p, o);
    }
    NoteView* noteView(const QString& id) const { return dynamic_cast<NoteView*>(canvas->cardView(id)); }
    TitleView* titleView(const QString& id) const { return dynamic_cast<TitleView*>(canvas->cardView(id)); }
    static RichTextEditor* editorOf(const QString& id) { return EditorRegistry::instance().editor(id); }
    QString html(const QString& id) const
    {
        const NodePtr n = node(id);
        if (const auto* t = n->dataAs<TextData>())
            return t->html;
        return n->dataAs<TitleData>()->html;
    }
    size_t undoSteps() const { return store.history().past().size(); }

    // A click on a card at an offset from its top-left corner (canvas units).
    void clickCard(const QString& id, QPointF offset = {20, 20})
    {
        const QPoint at = this->at(QPointF(node(id)->position.x, node(id)->position.y) + offset);
        QTest::mouseClick(surface(), Qt::LeftButton, {}, at);
    }
    // Opens the editor with an edit request and waits for it to take the focus.
    RichTextEditor* edit(const QString& id)
    {
        store.requestFocus(id);
        waitUntil([&] { return editorOf(id) && editorOf(id)->hasFocus(); });
        return editorOf(id);
    }
    static void type(RichTextEditor* editor, const QString& text) { QTest::keyClicks(editor, text); }
    static void key(RichTextEditor* editor, Qt::Key k, Qt::KeyboardModifiers m = {})
    {
        QTest::keyClick(editor, k, m);
    }
    // Escape, then the event loop until the editor is gone.
    void leave(const QString& id)
    {
        if (RichTextEditor* e = editorOf(id))
            key(e, Qt::Key_Escape);
        waitUntil([&] { return !editorOf(id); });
    }
};

} // namespace pinora::test
