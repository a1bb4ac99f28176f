#include "cards/note/rich_text_editor.h"

#include "cards/note/rich_text_structure.h"
#include "richtext/html_reader.h"
#include "richtext/live_title_formats.h"
#include "richtext/text_document_bridge.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextList>

#include <cmath>

namespace pinora {

namespace {

struct MarkRule {
    QRegularExpression pattern; // capture 1: the whole delimited run, 2: its text
    TextMarks mark;
    int delimiter;
};

const std::vector<MarkRule>& markRules(RichTextSchema schema)
{
    // Longer delimiters first: "**a**" is bold, never an italic "*a*" inside stars.
    static const std::vector<MarkRule> note = {
        {QRegularExpression(QStringLiteral("(?:^|\\s)(\\*\\*([^*]+)\\*\\*)$")), mark::Bold, 2},
        {QRegularExpression(QStringLiteral("(?:^|\\s)(__([^_]+)__)$")), mark::Bold, 2},
        {QRegularExpression(QStringLiteral("(?:^|\\s)(~~([^~]+)~~)$")), mark::Strike, 2},
        {QRegularExpression(QStringLiteral("(?:^|\\s)(\\*([^*]+)\\*)$")), mark::Italic, 1},
        {QRegularExpression(QStringLiteral("(?:^|\\s)(_([^_]+)_)$")), mark::Italic, 1},
    };
    static const std::vector<MarkRule> title = {note[0], note[1], note[3], note[4]};
    return schema == RichTextSchema::Note ? note : title;
}

bool isCommand(Qt::KeyboardModifiers m)
{
    return m & (Qt::ControlModifier | Qt::MetaModifier);
}

} // namespace

RichTextEditor::RichTextEditor(const RichTextStyle& style, QWidget* parent)
    : QTextEdit(parent), m_style(style)
{
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Drops belong to the canvas (cards, tools, files), not to the text.
    setAcceptDrops(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setViewportMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    setTextStyle(style);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &RichTextEditor::sizeToContent);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        keepCaretFormat();
        Q_EMIT formatsChanged();
    });
    connect(this, &QTextEdit::currentCharFormatChanged, this, [this] { keepCaretFormat(); });
    connect(this, &QTextEdit::selectionChanged, this, &RichTextEditor::formatsChanged);
    connect(document(), &QTextDocument::contentsChanged, this, &RichTextEditor::formatsChanged);
}

void RichTextEditor::setTextStyle(const RichTextStyle& style)
{
    m_style = style;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Text, style.color);
    pal.setColor(QPalette::PlaceholderText, style.placeholderColor);
    setPalette(pal);
    viewport()->setPalette(pal);
    setupTypography(*document(), m_style);
    retypeset();
    sizeToContent();
    viewport()->update();
}

void RichTextEditor::load(const QString& html)
{
    loadStoredHtml(*document(), html, m_style.schema);
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    setupTypography(*document(), m_style);
    m_typesetting = true;
    applyTypography(*document(), m_style);
    m_typesetting = false;
    document()->setUndoRedoEnabled(undo);
    keepCaretFormat();
    sizeToContent();
}

QString RichTextEditor::storedHtml() const
{
    return storedHtmlOf(*document(), m_style.schema);
}

bool RichTextEditor::showsPlaceholder() const
{
    const QTextBlock first = document()->begin();
    return document()->blockCount() == 1 && first.length() <= 1 && !first.textList() &&
           first.blockFormat().headingLevel() == 0;
}

double RichTextEditor::contentHeight() const
{
    return document()->documentLayout()->documentSize().height();
}

std::optional<int> RichTextEditor::positionAt(const QPointF& point) const
{
    if (!QRectF(rect()).contains(point))
        return std::nullopt;
    const int position = document()->documentLayout()->hitTest(point, Qt::FuzzyHit);
    if (position < 0)
        return std::nullopt;
    return position;
}

void RichTextEditor::sizeToContent()
{
    const double height = contentHeight();
    setFixedHeight(std::max(1, int(std::ceil(height))));
    verticalScrollBar()->setValue(0);
    if (height != m_height) {
        m_height = height;
        Q_EMIT contentHeightChanged();
    }
}

// ---- Typography ------------------------------------------------------------------------------

void RichTextEditor::retypeset()
{
    if (m_typesetting)
        return;
    m_typesetting = true;
    // Part of the edit that called for it, so one undo takes back both.
    QTextCursor join(document());
    join.joinPreviousEditBlock();
    applyTypography(*document(), m_style);
    join.endEditBlock();
    m_typesetting = false;
    keepCaretFormat();
}

void RichTextEditor::keepCaretFormat()
{
    // What is typed next takes the block's type, whatever format the caret picked up.
    if (m_typesetting)
        return;
    const QTextCursor caret = textCursor();
    const int heading = m_style.schema == RichTextSchema::Note ? caret.blockFormat().headingLevel() : 0;
    const QTextCharFormat current = currentCharFormat();
    QTextCharFormat wanted = typesetCharFormat(current, heading, m_style);
    wanted.clearForeground();
    if (current.hasProperty(QTextFormat::ForegroundBrush))
        wanted.setForeground(current.foreground());
    if (wanted != current) {
        m_typesetting = true;
        setCurrentCharFormat(wanted);
        m_typesetting = false;
    }
}

// ---- Formats -------------------------------------------------------------------------------------

bool RichTextEditor::markActive(TextMarks m) const
{
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return textMarksOf(c.charFormat()) & m;
    const int from = c.selectionStart(), to = c.selectionEnd();
    bool any = false;
    for (QTextBlock b = document()->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid() || f.position() + f.length() <= from || f.position() >= to)
                continue;
            if (!(textMarksOf(f.charFormat()) & m))
                return false;
            any = true;
        }
    }
    return any;
}

int RichTextEditor::headingLevel() const
{
    return m_style.schema == RichTextSchema::Note ? textCursor().blockFormat().headingLevel() : 0;
}

std::optional<BlockNode::Kind> RichTextEditor::listKind() const
{
    const RichTextDocument doc = readTextDocument(*document(), m_style.schema);
    return pinora::listKindAt(doc, textCursor().blockNumber());
}

bool RichTextEditor::inBlockquote() const
{
    return textCursor().blockFormat().property(QTextFormat::BlockQuoteLevel).toInt() > 0;
}

void RichTextEditor::toggleMark(TextMarks m)
{
    if (!(allowedMarks(m_style.schema) & m))
        return;
    const bool on = !markActive(m);
    QTextCursor c = textCursor();
    if (!c.hasSelection()) {
        mergeCurrentCharFormat(markSwitchFormat(m, on));
        keepCaretFormat();
        Q_EMIT formatsChanged();
        return;
    }
    c.beginEditBlock();
    c.mergeCharFormat(markSwitchFormat(m, on));
    m_typesetting = true;
    applyTypography(*document(), m_style);
    m_typesetting = false;
    c.endEditBlock();
    Q_EMIT formatsChanged();
}

void RichTextEditor::toggleHeading(int level)
{
    if (m_style.schema != RichTextSchema::Note)
        return;
    const QTextCursor sel = textCursor();
    const QTextBlock first = document()->findBlock(sel.selectionStart());
    const QTextBlock last = document()->findBlock(sel.selectionEnd());
    bool all = true;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        all = all && b.blockFormat().headingLevel() == level;
        if (b == last)
            break;
    }
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        // A list item starts with a paragraph; its first block stays one.
        if (!b.textList()) {
            QTextBlockFormat bf = b.blockFormat();
            bf.setHeadingLevel(all ? 0 : level);
            QTextCursor(b).setBlockFormat(bf);
        }
        if (b == last)
            break;
    }
    m_typesetting = true;
    applyTypography(*document(), m_style);
    m_typesetting = false;
    edit.endEditBlock();
    keepCaretFormat();
    Q_EMIT formatsChanged();
}

template <typename Edit> void RichTextEditor::editStructure(Edit&& edit)
{
    const QTextCursor sel = textCursor();
    const int first = document()->findBlock(sel.selectionStart()).blockNumber();
    const int last = document()->findBlock(sel.selectionEnd()).blockNumber();
    RichTextDocument tree = readTextDocument(*document(), m_style.schema);
    if (!edit(tree, first, last))
        return;
    m_typesetting = true;
    QTextCursor c(document());
    c.beginEditBlock();
    const bool shaped = restructureTextDocument(*document(), tree);
    if (shaped)
        applyTypography(*document(), m_style);
    c.endEditBlock();
    if (!shaped) {
        // Text the tree reads differently: load it afresh, keeping the caret within it.
        const int anchor = sel.anchor(), position = sel.position();
        loadTextDocument(*document(), tree);
        applyTypography(*document(), m_style);
        QTextCursor caret(document());
        const int end = document()->characterCount() - 1;
        caret.setPosition(std::min(anchor, end));
        caret.setPosition(std::min(position, end), QTextCursor::KeepAnchor);
        setTextCursor(caret);
    }
    m_typesetting = false;
    keepCaretFormat();
    Q_EMIT formatsChanged();
}

void RichTextEditor::toggleList(BlockNode::Kind kind)
{
    editStructure([kind](RichTextDocument& doc, int first, int last) {
        return pinora::toggleList(doc, first, last, kind);
    });
}

void RichTextEditor::toggleBlockquote()
{
    if (m_style.schema != RichTextSchema::Note)
        return;
    editStructure([](RichTextDocument& doc, int first, int last) {
        return pinora::toggleBlockquote(doc, first, last);
    });
}

std::vector<TitleFormat> RichTextEditor::wholeTitleFormats() const
{
    return activeTitleFormats(textCursor());
}

void RichTextEditor::toggleWholeTitle(TitleFormat format)
{
    QTextCursor caret = textCursor();
    m_typesetting = true;
    QTextCursor edit(document());
    edit.beginEditBlock();
    toggleWholeTitleFormat(caret, format);
    applyTypography(*document(), m_style);
    edit.endEditBlock();
    m_typesetting = false;
    setTextCursor(caret);
    keepCaretFormat();
    Q_EMIT formatsChanged();
}

// ---- Keys ----------------------------------------------------------------------------------------------

bool RichTextEditor::handleShortcut(QKeyEvent* e)
{
    const Qt::KeyboardModifiers m = e->modifiers() & ~Qt::KeypadModifier;
    if (!isCommand(m))
        return false;
    const bool shift = m & Qt::ShiftModifier;
    const bool alt = m & Qt::AltModifier;
    const int key = e->key();
    if (!shift && !alt) {
        switch (key) {
        case Qt::Key_B:
            toggleMark(mark::Bold);
            return true;
        case Qt::Key_I:
            toggleMark(mark::Italic);
            return true;
        case Qt::Key_U:
            toggleMark(mark::Underline);
            return true;
        case Qt::Key_Z:
            undo();
            return true;
        case Qt::Key_Y:
            redo();
            return true;
        default:
            return false;
        }
    }
    if (shift && !alt) {
        if (key == Qt::Key_Z) {
            redo();
            return true;
        }
        if (key == Qt::Key_8 || key == Qt::Key_Asterisk) {
            toggleList(BlockNode::Kind::BulletList);
            return true;
        }
        if (key == Qt::Key_7 || key == Qt::Key_Ampersand) {
            toggleList(BlockNode::Kind::OrderedList);
            return true;
        }
        // Strike and quotes are notes' own; a title takes the keys and does nothing.
        if (key == Qt::Key_S) {
            toggleMark(mark::Strike);
            return true;
        }
        if (key == Qt::Key_B) {
            toggleBlockquote();
            return true;
        }
        return false;
    }
    if (alt && !shift && (key == Qt::Key_1 || key == Qt::Key_2)) {
        toggleHeading(key == Qt::Key_1 ? 1 : 2);
        return true;
    }
    return false;
}

bool RichTextEditor::handleEnter(QKeyEvent* e)
{
    const Qt::KeyboardModifiers m = e->modifiers() & ~Qt::KeypadModifier;
    QTextCursor c = textCursor();
    if (m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier)) {
        c.insertText(QString(QChar::LineSeparator));
        setTextCursor(c);
        return true;
    }
    if (m != Qt::NoModifier)
        return false;
    const QTextBlock block = c.block();
    if (!c.hasSelection() && block.textList() && block.length() <= 1) {
        // Enter in an empty list item takes it out of the list.
        const int number = block.blockNumber();
        editStructure([number](RichTextDocument& doc, int, int) { return liftListItem(doc, number); });
        return true;
    }
    c.beginEditBlock();
    if (c.hasSelection())
        c.removeSelectedText();
    if (c.blockFormat().headingLevel() > 0 && c.atBlockEnd()) {
        // After a heading comes a paragraph.
        QTextBlockFormat bf = c.blockFormat();
        bf.setHeadingLevel(0);
        c.insertBlock(bf, typesetCharFormat(QTextCharFormat(), 0, m_style));
    } else {
        c.insertBlock();
    }
    c.endEditBlock();
    setTextCursor(c);
    return true;
}

void RichTextEditor::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers m = e->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Escape) {
        e->accept();
        Q_EMIT escapePressed();
        return;
    }
    if (handleShortcut(e)) {
        e->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (handleEnter(e)) {
            e->accept();
            retypeset();
            return;
        }
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Tab works on list items; it never types a tab or leaves the text.
        e->accept();
        if (textCursor().block().textList()) {
            const int number = textCursor().blockNumber();
            const bool lift = key == Qt::Key_Backtab || (m & Qt::ShiftModifier);
            editStructure([number, lift](RichTextDocument& doc, int, int) {
                return lift ? liftListItem(doc, number) : sinkListItem(doc, number);
            });
        }
        return;
    }
    if (key == Qt::Key_Backspace && m == Qt::NoModifier) {
        const QTextCursor c = textCursor();
        if (!c.hasSelection() && c.atBlockStart() && c.block().textList()) {
            // At the start of a list item, Backspace takes the item out of its list.
            const int number = c.blockNumber();
            editStructure([number](RichTextDocument& doc, int, int) { return liftListItem(doc, number); });
            e->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(e);
    retypeset();
    const QString typed = e->text();
    if (typed.size() == 1 && !isCommand(m))
        applyInputRules(typed);
}

void RichTextEditor::focusOutEvent(QFocusEvent* e)
{
    QTextEdit::focusOutEvent(e);
    Q_EMIT focusLost(e->reason());
}

// ---- Typed shortcuts ---------------------------------------------------------------------------------

void RichTextEditor::applyInputRules(const QString& typed)
{
    if (typed == u" ")
        applyBlockRule();
    else if (typed == u"*" || typed == u"_" || typed == u"~")
        applyMarkRule();
}

bool RichTextEditor::applyBlockRule()
{
    QTextCursor c = textCursor();
    if (c.hasSelection())
        return false;
    const QTextBlock block = c.block();
    const QString before = block.text().left(c.position() - block.position());
    const bool note = m_style.schema == RichTextSchema::Note;
    const bool plain = !block.textList() && block.blockFormat().headingLevel() == 0;
    if (!plain)
        return false;
    static const QRegularExpression bullet(QStringLiteral("^[-+*] $"));
    static const QRegularExpression ordered(QStringLiteral("^(\\d+)\\. $"));
    static const QRegularExpression heading(QStringLiteral("^(#{1,2}) $"));
    int start = 1;
    enum class Rule { None, Bullet, Ordered, Heading1, Heading2, Quote } rule = Rule::None;
    if (bullet.match(before).hasMatch()) {
        rule = Rule::Bullet;
    } else if (const auto o = ordered.match(before); o.hasMatch()) {
        bool ok = false;
        start = o.captured(1).toInt(&ok);
        if (!ok)
            return false;
        rule = Rule::Ordered;
    } else if (const auto h = heading.match(before); note && h.hasMatch()) {
        rule = h.captured(1).size() == 1 ? Rule::Heading1 : Rule::Heading2;
    } else if (note && before == u"> ") {
        rule = Rule::Quote;
    }
    if (rule == Rule::None)
        return false;
    // The typed marker goes; the block takes its new shape.
    QTextCursor marker(document());
    marker.setPosition(block.position());
    marker.setPosition(c.position(), QTextCursor::KeepAnchor);
    marker.removeSelectedText();
    const int number = block.blockNumber();
    switch (rule) {
    case Rule::Bullet:
    case Rule::Ordered: {
        const auto kind = rule == Rule::Bullet ? BlockNode::Kind::BulletList : BlockNode::Kind::OrderedList;
        editStructure([number, kind, start](RichTextDocument& doc, int, int) {
            return pinora::toggleList(doc, number, number, kind, start);
        });
        break;
    }
    case Rule::Heading1:
    case Rule::Heading2:
        toggleHeading(rule == Rule::Heading1 ? 1 : 2);
        break;
    case Rule::Quote:
        editStructure([number](RichTextDocument& doc, int, int) {
            return pinora::toggleBlockquote(doc, number, number);
        });
        break;
    case Rule::None:
        break;
    }
    return true;
}

bool RichTextEditor::applyMarkRule()
{
    const QTextCursor caret = textCursor();
    if (caret.hasSelection())
        return false;
    const QTextBlock block = caret.block();
    const QString before = block.text().left(caret.position() - block.position());
    for (const MarkRule& rule : markRules(m_style.schema)) {
        const auto match = rule.pattern.match(before);
        if (!match.hasMatch() || match.captured(2).trimmed().isEmpty())
            continue;
        const int from = block.position() + int(match.capturedStart(1));
        const int length = int(match.captured(2).size());
        const int d = rule.delimiter;
        QTextCursor c(document());
        m_typesetting = true;
        c.beginEditBlock();
        c.setPosition(from + d + length);
        c.setPosition(from + d + length + d, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        c.setPosition(from);
        c.setPosition(from + d, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        c.setPosition(from);
        c.setPosition(from + length, QTextCursor::KeepAnchor);
        c.mergeCharFormat(markSwitchFormat(rule.mark, true));
        applyTypography(*document(), m_style);
        c.endEditBlock();
        m_typesetting = false;
        QTextCursor after(document());
        after.setPosition(from + length);
        setTextCursor(after);
        // The text typed next is plain again.
        mergeCurrentCharFormat(markSwitchFormat(rule.mark, false));
        keepCaretFormat();
        return true;
    }
    return false;
}

// ---- Clipboard --------------------------------------------------------------------------------------

bool RichTextEditor::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasHtml() || source->hasText();
}

void RichTextEditor::insertFromMimeData(const QMimeData* source)
{
    QTextCursor c = textCursor();
    m_typesetting = true;
    c.beginEditBlock();
    if (source->hasHtml()) {
        // Read through the schema: what it does not hold never enters.
        QTextDocument shaped;
        loadTextDocument(shaped, readHtml(source->html(), m_style.schema));
        for (QTextBlock b = shaped.begin(); b.isValid(); b = b.next()) {
            QTextBlockFormat bf = b.blockFormat();
            bf.clearProperty(kContainerPathProperty);
            QTextCursor(b).setBlockFormat(bf);
        }
        QTextCursor all(&shaped);
        all.select(QTextCursor::Document);
        c.insertFragment(all.selection());
    } else {
        QString text = source->text();
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        c.insertText(text);
    }
    applyTypography(*document(), m_style);
    c.endEditBlock();
    m_typesetting = false;
    setTextCursor(c);
    keepCaretFormat();
}

QMimeData* RichTextEditor::createMimeDataFromSelection() const
{
    const QTextDocumentFragment selection = textCursor().selection();
    QTextDocument copy;
    QTextCursor(&copy).insertFragment(selection);
    auto* mime = new QMimeData;
    QString text = selection.toPlainText();
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    mime->setText(text);
    const QString html = storedHtmlOf(copy, m_style.schema);
    if (!html.isEmpty())
        mime->setHtml(html);
    return mime;
}

// ---- Painting ---------------------------------------------------------------------------------------

void RichTextEditor::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    QPainter p(viewport());
    paintQuoteRules(p, *document(), m_style, QPointF(0, 0));
    if (!showsPlaceholder() || m_style.placeholder.isEmpty())
        return;
    p.setPen(m_style.placeholderColor);
    p.setFont(document()->defaultFont());
    QTextOption option(m_style.align | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    p.drawText(QRectF(viewport()->rect()), m_style.placeholder, option);
}

} // namespace pinora
