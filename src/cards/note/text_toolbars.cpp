#include "cards/note/text_toolbars.h"

#include "canvas/canvas_view.h"
#include "canvas/theme.h"
#include "cards/note/rich_text_editor.h"
#include "document/board_store.h"
#include "document/palette.h"
#include "document/selectors.h"
#include "richtext/html_reader.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace pinora {

namespace {

QWidget* rowWidget(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    return w;
}

QString alignLabel(const QString& align)
{
    return QStringLiteral("Align ") + align;
}

Icon alignIcon(const QString& align)
{
    if (align == u"left")
        return Icon::AlignLeft;
    if (align == u"right")
        return Icon::AlignRight;
    return Icon::AlignCenter;
}

} // namespace

bool shownInColumn(const CardView& card)
{
    return card.context().inColumn;
}

bool textToolbarWanted(const CardView& card, const State& state)
{
    if (!shownInColumn(card))
        return card.node()->selected;
    const auto found = findNode(state, card.context().boardId, card.nodeId());
    return found && found->node->selected;
}

// ---- BackgroundPopover ---------------------------------------------------------------------------

BackgroundPopover::BackgroundPopover(std::span<const NamedColor> colors, QWidget* parent)
    : ToolbarPopover(QStringLiteral("Background"), parent),
      m_chooser(new ColorChooser(colors, QStringLiteral("background"), true))
{
    setContent(m_chooser);
    setFace([this](QPainter& p, const QRectF& box) {
        if (!m_value) {
            paintIcon(p, Icon::CrossedCircle, QRectF(box.center() - QPointF(7, 7), QSizeF(14, 14)),
                      theme::inkMuted);
            return;
        }
        p.setPen(QPen(theme::withAlpha(theme::ink, 0.15), 1));
        p.setBrush(QColor(*m_value));
        p.drawEllipse(QRectF(box.center() - QPointF(7, 7), QSizeF(14, 14)));
    });
    connect(m_chooser, &ColorChooser::picked, this, &BackgroundPopover::picked);
}

void BackgroundPopover::setValue(const std::optional<QString>& value)
{
    m_value = value;
    m_chooser->setValue(value);
    update();
}

// ---- TextToolbarBase ---------------------------------------------------------------------------

TextToolbarBase::TextToolbarBase(const QString& label, BoardStore& store, QString boardId, QString nodeId,
                                 QWidget* parent)
    : CardToolbar(label, parent), m_store(store), m_boardId(std::move(boardId)), m_nodeId(std::move(nodeId))
{
}

void TextToolbarBase::patch(const DataPatch& patch)
{
    m_store.updateNodeData(m_boardId, m_nodeId, patch);
}

void TextToolbarBase::addSizeStepper(std::span<const double> steps)
{
    m_stepper = new FontSizeStepper(steps, this);
    add(m_stepper);
    connect(m_stepper, &FontSizeStepper::stepped, this, [this](double size) {
        DataPatch p;
        p.fontSize = size;
        patch(p);
    });
}

void TextToolbarBase::addBackground(std::span<const NamedColor> colors)
{
    m_background = new BackgroundPopover(colors, this);
    add(m_background);
    connect(m_background, &BackgroundPopover::picked, this, [this](const std::optional<QString>& color) {
        DataPatch p;
        p.background = color;
        patch(p);
    });
}

void TextToolbarBase::buildFormatMenu(std::vector<FormatButton> buttons,
                                      const std::vector<int>& separatorsBefore)
{
    m_format = new ToolbarPopover(QStringLiteral("Format"), this);
    QWidget* content = rowWidget(nullptr);
    m_buttons = std::move(buttons);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (std::find(separatorsBefore.begin(), separatorsBefore.end(), int(i)) != separatorsBefore.end())
            content->layout()->addWidget(new ToolbarSeparator(content));
        FormatButton& f = m_buttons[i];
        f.button = new ToolbarButton(f.label, content);
        f.button->setText(f.face);
        QFont font = theme::uiFont(13, 600);
        if (f.label == u"Italic")
            font.setItalic(true);
        if (f.label == u"Underline")
            font.setUnderline(true);
        if (f.label == u"Strikethrough")
            font.setStrikeOut(true);
        f.button->setFont(font);
        content->layout()->addWidget(f.button);
        connect(f.button, &QToolButton::clicked, this, [this, i] {
            m_buttons[i].act();
            refreshFormats();
        });
    }
    m_format->setContent(content);
    connect(m_format, &ToolbarPopover::openChanged, this, [this](bool open) {
        if (open)
            refreshFormats();
    });
}

ToolbarButton* TextToolbarBase::formatButton(const QString& label) const
{
    for (const FormatButton& f : m_buttons)
        if (f.label == label)
            return f.button;
    return nullptr;
}

void TextToolbarBase::setEditor(RichTextEditor* editor)
{
    if (m_editor == editor)
        return;
    if (m_editor)
        m_editor->disconnect(this);
    m_editor = editor;
    if (editor)
        connect(editor, &RichTextEditor::formatsChanged, this, &TextToolbarBase::refreshFormats);
    refreshFormats();
}

void TextToolbarBase::refreshFormats()
{
    for (FormatButton& f : m_buttons)
        f.button->setActive(f.active());
}

// ---- NoteToolbar ---------------------------------------------------------------------------------

NoteToolbar::NoteToolbar(BoardStore& store, const QString& boardId, const QString& nodeId, QWidget* parent)
    : TextToolbarBase(QStringLiteral("Card style"), store, boardId, nodeId, parent)
{
    addSizeStepper(noteFontSteps());
    addSeparator();
    addBackground(pastelCardColors());
    m_formatSeparator = new ToolbarSeparator(this);
    add(m_formatSeparator);
    auto on = [this](auto f) {
        return [this, f] {
            if (m_editor)
                f(*m_editor);
        };
    };
    auto is = [this](auto f) { return [this, f] { return m_editor && f(*m_editor); }; };
    using E = RichTextEditor;
    using K = BlockNode::Kind;
    buildFormatMenu(
        {
            {QStringLiteral("Heading"), QStringLiteral("H1"), on([](E& e) { e.toggleHeading(1); }),
             is([](const E& e) { return e.headingLevel() == 1; })},
            {QStringLiteral("Subheading"), QStringLiteral("H2"), on([](E& e) { e.toggleHeading(2); }),
             is([](const E& e) { return e.headingLevel() == 2; })},
            {QStringLiteral("Bold"), QStringLiteral("B"), on([](E& e) { e.toggleMark(mark::Bold); }),
             is([](const E& e) { return e.markActive(mark::Bold); })},
            {QStringLiteral("Italic"), QStringLiteral("I"), on([](E& e) { e.toggleMark(mark::Italic); }),
             is([](const E& e) { return e.markActive(mark::Italic); })},
            {QStringLiteral("Strikethrough"), QStringLiteral("S"),
             on([](E& e) { e.toggleMark(mark::Strike); }),
             is([](const E& e) { return e.markActive(mark::Strike); })},
            {QStringLiteral("Underline"), QStringLiteral("U"),
             on([](E& e) { e.toggleMark(mark::Underline); }),
             is([](const E& e) { return e.markActive(mark::Underline); })},
            {QStringLiteral("Bullet list"), QStringLiteral("•"),
             on([](E& e) { e.toggleList(K::BulletList); }),
             is([](const E& e) { return e.listKind() == K::BulletList; })},
            {QStringLiteral("Numbered list"), QStringLiteral("1."),
             on([](E& e) { e.toggleList(K::OrderedList); }),
             is([](const E& e) { return e.listKind() == K::OrderedList; })},
        },
        {2, 6});
    add(m_format);
    setEditor(nullptr);
}

void NoteToolbar::setNode(const Node& node)
{
    const auto* d = node.dataAs<TextData>();
    if (!d)
        return;
    m_stepper->setValue(d->fontSize);
    m_background->setValue(d->background);
}

void NoteToolbar::setEditor(RichTextEditor* editor)
{
    TextToolbarBase::setEditor(editor);
    // The Format menu is there only while the note is being edited.
    m_formatSeparator->setVisible(editor != nullptr);
    m_format->setVisible(editor != nullptr);
    if (!editor)
        m_format->close();
    adjustSize();
}

// ---- TitleToolbar --------------------------------------------------------------------------------

TitleToolbar::TitleToolbar(BoardStore& store, const QString& boardId, const QString& nodeId,
                           bool withRotation, QWidget* parent)
    : TextToolbarBase(QStringLiteral("Title style"), store, boardId, nodeId, parent)
{
    addSizeStepper(titleFontSteps());
    addSeparator();

    m_alignment = new ToolbarPopover(QStringLiteral("Alignment"), this);
    QWidget* aligns = rowWidget(nullptr);
    for (const char* value : titleAlignments()) {
        const QString align = QString::fromLatin1(value);
        auto* button = new ToolbarButton(alignLabel(align), alignIcon(align), aligns);
        button->setProperty("align", align);
        aligns->layout()->addWidget(button);
        m_alignButtons << button;
        connect(button, &QToolButton::clicked, this, [this, align] {
            m_alignment->close();
            DataPatch p;
            p.align = align;
            patch(p);
        });
    }
    m_alignment->setContent(aligns);
    m_alignment->setFace([this](QPainter& p, const QRectF& box) {
        paintIcon(p, alignIcon(m_data.align), QRectF(box.center() - QPointF(7, 7), QSizeF(14, 14)),
                  theme::inkMuted);
    });
    add(m_alignment);
    addSeparator();

    addBackground(fillColors());

    m_textColor = new ToolbarPopover(QStringLiteral("Text colour"), this);
    auto* colors = new QWidget;
    auto* column = new QVBoxLayout(colors);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    colors->setFixedWidth(148);
    m_automatic = new ToolbarButton(QStringLiteral("Automatic text colour"), colors);
    m_automatic->setText(QStringLiteral("A"));
    m_automatic->setFont(theme::uiFont(13, 600));
    column->addWidget(m_automatic);
    m_textColors = new ColorChooser(titleTextColors(), QStringLiteral("text"), false, colors);
    column->addWidget(m_textColors);
    m_textColor->setContent(colors);
    m_textColor->setFace([this](QPainter& p, const QRectF& box) {
        const bool automatic = !m_data.color;
        const QColor ink = automatic ? theme::withAlpha(theme::inkMuted, 0.4) : QColor(*m_data.color);
        p.setFont(theme::uiFont(13, 600));
        p.setPen(automatic ? ink : theme::inkMuted);
        p.drawText(QRectF(box.left(), box.top() + 3, box.width(), 16), Qt::AlignCenter, QStringLiteral("A"));
        const QRectF bar(box.center().x() - 8, box.top() + 20, 16, 3);
        p.setPen(QPen(theme::withAlpha(theme::ink, 0.15), 0.5));
        p.setBrush(ink);
        p.drawRoundedRect(bar, 1, 1);
    });
    connect(m_automatic, &QToolButton::clicked, this, [this] {
        DataPatch p;
        p.color = std::optional<QString>();
        patch(p);
    });
    connect(m_textColors, &ColorChooser::picked, this, [this](const std::optional<QString>& color) {
        DataPatch p;
        p.color = color;
        patch(p);
    });
    add(m_textColor);
    addSeparator();

    auto format = [this](TitleFormat f, const char* label, const char* face) {
        return FormatButton{QString::fromUtf8(label), QString::fromUtf8(face), [this, f] { toggleFormat(f); },
                            [this, f] { return formatActive(f); }};
    };
    buildFormatMenu({format(TitleFormat::Bold, "Bold", "B"), format(TitleFormat::Italic, "Italic", "I"),
                     format(TitleFormat::Underline, "Underline", "U"),
                     format(TitleFormat::Bullet, "Bullet list", "•"),
                     format(TitleFormat::Ordered, "Numbered list", "1.")},
                    {3});
    add(m_format);

    if (withRotation) {
        addSeparator();
        m_rotateLeft = new ToolbarButton(QStringLiteral("Rotate left"), Icon::RotateLeft, this);
        m_rotateRight = new ToolbarButton(QStringLiteral("Rotate right"), Icon::RotateRight, this);
        add(m_rotateLeft);
        add(m_rotateRight);
        connect(m_rotateLeft, &QToolButton::clicked, this, [this] {
            const double turn = m_data.rotation.value_or(0);
            if (turn != -90)
                m_store.rotateTitle(m_boardId, m_nodeId, turn == 90 ? 0 : -90);
        });
        connect(m_rotateRight, &QToolButton::clicked, this, [this] {
            const double turn = m_data.rotation.value_or(0);
            if (turn != 90)
                m_store.rotateTitle(m_boardId, m_nodeId, turn == -90 ? 0 : 90);
        });
    }
}

void TitleToolbar::setNode(const Node& node)
{
    const auto* d = node.dataAs<TitleData>();
    if (!d)
        return;
    m_data = *d;
    m_stepper->setValue(d->fontSize);
    m_background->setValue(d->background);
    for (ToolbarButton* b : std::as_const(m_alignButtons))
        b->setActive(b->property("align").toString() == d->align);
    m_alignment->update();
    m_automatic->setActive(!d->color);
    m_textColors->setValue(d->color);
    m_textColor->update();
    if (m_rotateLeft) {
        const double turn = d->rotation.value_or(0);
        m_rotateLeft->setEnabled(turn != -90);
        m_rotateRight->setEnabled(turn != 90);
    }
    refreshFormats();
}

ToolbarButton* TitleToolbar::alignButton(const QString& align) const
{
    for (ToolbarButton* b : m_alignButtons)
        if (b->property("align").toString() == align)
            return b;
    return nullptr;
}

bool TitleToolbar::formatActive(TitleFormat format) const
{
    const std::vector<TitleFormat> active =
        m_editor ? m_editor->wholeTitleFormats()
                 : activeTitleFormats(readHtml(m_data.html, RichTextSchema::Title));
    return std::find(active.begin(), active.end(), format) != active.end();
}

void TitleToolbar::toggleFormat(TitleFormat format)
{
    if (m_editor) {
        m_editor->toggleWholeTitle(format);
        return;
    }
    const QString html = toggleTitleFormat(m_data.html, titleFormatName(format));
    DataPatch p;
    p.html = html;
    patch(p);
}

} // namespace pinora
