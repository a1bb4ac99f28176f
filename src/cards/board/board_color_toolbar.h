#pragma once

#include "cards/shell/toolbar_kit.h"
#include "document/records.h"

#include <QPointer>

namespace pinora {

class BoardStore;
class CardView;

// The colour toolbar of a board tile ("Board style") and of a column ("Column style"): "No
// colour" and a swatch per board colour, each calling setBoardColor on the shown board.
class BoardColorToolbar : public CardToolbar {
    Q_OBJECT
public:
    BoardColorToolbar(const QString& label, BoardStore& store, QWidget* parent = nullptr);

    // The board the buttons colour; its colour marks the pressed button. Null: nothing to colour.
    void setBoard(const BoardPtr& board);
    ToolbarButton* noColorButton() const { return m_noColor; }
    ColorChooser* colors() const { return m_colors; }

private:
    void pick(const std::optional<QString>& color);

    BoardStore& m_store;
    BoardPtr m_board;
    ToolbarButton* m_noColor;
    ColorChooser* m_colors;
};

// The colour toolbar of a board tile or a column, open or closed. Opening it selects the card
// first; the canvas shows it while it is open and its card is the only one selected.
class BoardColorMenu {
public:
    BoardColorMenu(CardView& card, QString label);
    bool isOpen() const { return m_open; }
    void toggle();
    // The board the toolbar colours, once it is made.
    void setBoard(const BoardPtr& board);
    BoardColorToolbar* toolbar() const { return m_toolbar; }

private:
    CardView& m_card;
    QString m_label;
    BoardPtr m_board;
    bool m_open = false;
    QPointer<BoardColorToolbar> m_toolbar;
};

} // namespace pinora
