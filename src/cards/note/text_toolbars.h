#pragma once

#include "cards/note/rich_text_editor.h"
#include "cards/shell/toolbar_kit.h"
#include "document/records.h"
#include "richtext/title_formats.h"

#include <QPointer>

namespace pinora {

class BoardStore;
class CardView;
class RichTextEditor;
struct State;

// Whether the card's own toolbar shows: on the canvas while the card is selected (the canvas
// then keeps it to a single selection); inside a column while the item is the one selected
// there, which its stored record says (the column draws it unselected).
bool textToolbarWanted(const CardView& card, const State& state);
// Whether the card is shown inside a column rather than on the canvas.
bool shownInColumn(const CardView& card);

// The toolbars of notes ("Card style") and titles ("Title style"). Each acts on one card
// through the store; its Format menu acts on the card's live editor while there is one.

// A popover whose face is the colour it holds: a crossed circle for none, else a 14 px dot;
// its menu is the colour chooser with none and stays open after a pick.
class BackgroundPopover : public ToolbarPopover {
    Q_OBJECT
public:
    BackgroundPopover(std::span<const NamedColor> colors, QWidget* parent = nullptr);
    void setValue(const std::optional<QString>& value);
    ColorChooser* chooser() const { return m_chooser; }

Q_SIGNALS:
    void picked(const std::optional<QString>& value);

private:
    ColorChooser* m_chooser;
    std::optional<QString> m_value;
};

// The Format menu's content: a row of format buttons acting on an editor.
struct FormatButton {
    QString label;
    QString face;
    std::function<void()> act;
    std::function<bool()> active;
    ToolbarButton* button = nullptr;
};

class TextToolbarBase : public CardToolbar {
    Q_OBJECT
public:
    TextToolbarBase(const QString& label, BoardStore& store, QString boardId, QString nodeId,
                    QWidget* parent);
    ToolbarPopover* formatPopover() const { return m_format; }
    // The Format menu's button with this label.
    ToolbarButton* formatButton(const QString& label) const;
    FontSizeStepper* stepper() const { return m_stepper; }
    BackgroundPopover* background() const { return m_background; }
    // The live editor of the card, or none.
    virtual void setEditor(RichTextEditor* editor);
    // The card's record, which the controls show.
    virtual void setNode(const Node& node) = 0;
    void refreshFormats();

protected:
    void addSizeStepper(std::span<const double> steps);
    void addBackground(std::span<const NamedColor> colors);
    void buildFormatMenu(std::vector<FormatButton> buttons, const std::vector<int>& separatorsBefore);
    void patch(const DataPatch& patch);

    BoardStore& m_store;
    QString m_boardId;
    QString m_nodeId;
    QPointer<RichTextEditor> m_editor;
    FontSizeStepper* m_stepper = nullptr;
    BackgroundPopover* m_background = nullptr;
    ToolbarPopover* m_format = nullptr;
    std::vector<FormatButton> m_buttons;
};

// "Card style": text size, background, and while the note is edited its Format menu.
class NoteToolbar : public TextToolbarBase {
    Q_OBJECT
public:
    NoteToolbar(BoardStore& store, const QString& boardId, const QString& nodeId, QWidget* parent = nullptr);
    void setNode(const Node& node) override;
    void setEditor(RichTextEditor* editor) override;

private:
    ToolbarSeparator* m_formatSeparator = nullptr;
};

// "Title style": text size, alignment, background, text colour, Format (whole title) and, on
// the canvas, the quarter turns.
class TitleToolbar : public TextToolbarBase {
    Q_OBJECT
public:
    TitleToolbar(BoardStore& store, const QString& boardId, const QString& nodeId, bool withRotation,
                 QWidget* parent = nullptr);
    void setNode(const Node& node) override;

    ToolbarPopover* alignment() const { return m_alignment; }
    ToolbarButton* alignButton(const QString& align) const;
    ToolbarPopover* textColor() const { return m_textColor; }
    ToolbarButton* automaticColor() const { return m_automatic; }
    ColorChooser* textColors() const { return m_textColors; }
    ToolbarButton* rotateLeft() const { return m_rotateLeft; }
    ToolbarButton* rotateRight() const { return m_rotateRight; }

private:
    bool formatActive(TitleFormat format) const;
    void toggleFormat(TitleFormat format);

    TitleData m_data;
    ToolbarPopover* m_alignment = nullptr;
    QList<ToolbarButton*> m_alignButtons;
    ToolbarPopover* m_textColor = nullptr;
    ToolbarButton* m_automatic = nullptr;
    ColorChooser* m_textColors = nullptr;
    ToolbarButton* m_rotateLeft = nullptr;
    ToolbarButton* m_rotateRight = nullptr;
};

} // namespace pinora
