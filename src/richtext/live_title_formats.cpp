/*
 * Applies title formatting commands to a QTextDocument editor, using the Title-schema document
 * read back from the editor to decide. Bold, italic and underline are switched as character
 * formats across all the text, or on the caret's typing format when the title has no text. Other
 * formats are applied to the model and written back, and the text is reloaded when that fails.
 */
#include "richtext/live_title_formats.h"

#include "richtext/text_document_bridge.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>

namespace pinora {

namespace {

TextMarks markOf(TitleFormat f)
{
    switch (f) {
    case TitleFormat::Bold:
        return mark::Bold;
    case TitleFormat::Italic:
        return mark::Italic;
    case TitleFormat::Underline:
        return mark::Underline;
    default:
        // 0 for formats that are not character marks, which sends toggleWholeTitleFormat down the
        // model path.
        return 0;
    }
}

} // namespace

std::vector<TitleFormat> activeTitleFormats(const QTextCursor& caret)
{
    if (!caret.document())
        return {};
    return activeTitleFormats(readTextDocument(*caret.document(), RichTextSchema::Title),
                              textMarksOf(caret.charFormat()));
}

void toggleWholeTitleFormat(QTextCursor& caret, TitleFormat format)
{
    QTextDocument* editor = caret.document();
    if (!editor)
        return;
    RichTextDocument doc = readTextDocument(*editor, RichTextSchema::Title);
    if (const TextMarks m = markOf(format)) {
        if (!hasText(doc)) {
            caret.mergeCharFormat(markSwitchFormat(m, !(textMarksOf(caret.charFormat()) & m)));
            return;
        }
        const auto active = activeTitleFormats(doc);
        // Turns the mark on unless activeTitleFormats already reports it, then applies that one
        // state to every character.
        const bool on = std::find(active.begin(), active.end(), format) == active.end();
        QTextCursor all(editor);
        all.select(QTextCursor::Document);
        all.mergeCharFormat(markSwitchFormat(m, on));
        return;
    }
    toggleWholeTitleFormat(doc, format);
    if (!restructureTextDocument(*editor, doc)) {
        // Text the schema reads differently (objects, stray separators): load it afresh and
        // keep the caret within the new text.
        const int anchor = caret.anchor();
        const int position = caret.position();
        loadTextDocument(*editor, doc);
        // The last valid position is characterCount() - 1. A caret at 40 after a reload to 10
        // characters (count 11) moves to 10.
        const int last = editor->characterCount() - 1;
        caret.setPosition(std::min(anchor, last));
        caret.setPosition(std::min(position, last), QTextCursor::KeepAnchor);
    }
}

} // namespace pinora
