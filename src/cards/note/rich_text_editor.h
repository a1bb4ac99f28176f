#pragma once

#include "cards/note/rich_text_typography.h"
#include "richtext/title_formats.h"

#include <QTextEdit>

#include <optional>

namespace pinora {

// The live editor of one note or title: a QTextEdit over a QTextDocument that holds only what
// the card's schema allows. Pasted and dropped content is read through the schema, marks,
// headings, lists and quotes change only through the commands below (and their keys), and the
// text takes the card's typography as it changes.
//
// Keys: Cmd+B, Cmd+I, Cmd+U marks; Cmd+Z, Shift+Cmd+Z, Cmd+Y the editor's own history; Enter a
// new paragraph or list item; Shift+Enter and Cmd+Enter a line break; Tab and Shift+Tab indent
// and outdent list items; Shift+Cmd+8 and Shift+Cmd+7 bullet and numbered lists; notes also
// Shift+Cmd+S strike, Cmd+Alt+1 and Cmd+Alt+2 headings, Shift+Cmd+B blockquote. Typed
// shortcuts: "- ", "+ ", "* " and "3. " at a paragraph's start begin lists; notes also "# ",
// "## " headings and "> " a quote; **bold**, __bold__, *italic*, _italic_ and (notes) ~~strike~~.
// Escape lets the focus go.
class RichTextEditor : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextEditor(const RichTextStyle& style, QWidget* parent = nullptr);

    RichTextSchema schema() const { return m_style.schema; }
    const RichTextStyle& textStyle() const { return m_style; }
    void setTextStyle(const RichTextStyle& style);
    // Loads stored HTML; the editor's history starts afresh.
    void load(const QString& html);
    // The content as a card stores it: "" when empty, otherwise the stored HTML form.
    QString storedHtml() const;
    // No character and no hard break: the placeholder shows.
    bool showsPlaceholder() const;
    double contentHeight() const;
    // The document position under a point of the editor, or none.
    std::optional<int> positionAt(const QPointF& point) const;

    // Formats at the selection (at the caret without one).
    bool markActive(TextMarks mark) const;
    int headingLevel() const;
    std::optional<BlockNode::Kind> listKind() const;
    bool inBlockquote() const;

    void toggleMark(TextMarks mark);
    void toggleHeading(int level);
    void toggleList(BlockNode::Kind kind);
    void toggleBlockquote();

    // The title Format menu: each format over the whole title.
    std::vector<TitleFormat> wholeTitleFormats() const;
    void toggleWholeTitle(TitleFormat format);

Q_SIGNALS:
    // The formats at the selection may have changed (content, caret or selection moved).
    void formatsChanged();
    void contentHeightChanged();
    void focusLost(Qt::FocusReason reason);
    void escapePressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    bool handleShortcut(QKeyEvent* event);
    bool handleEnter(QKeyEvent* event);
    void applyInputRules(const QString& typed);
    bool applyBlockRule();
    bool applyMarkRule();
    // Runs a structure edit on the schema tree over the selected blocks, as one undo step.
    template <typename Edit> void editStructure(Edit&& edit);
    void retypeset();
    void keepCaretFormat();
    void sizeToContent();

    RichTextStyle m_style;
    bool m_typesetting = false;
    double m_height = -1;
};

} // namespace pinora
