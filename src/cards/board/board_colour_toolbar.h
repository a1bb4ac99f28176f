#pragma once

#include "cards/shell/toolbar_kit.h"
#include "document/records.h"

namespace pinora {

class BoardStore;

// The colour toolbar of a board tile ("Board style") and of a column ("Column style"): "No
// colour" and a swatch per board colour, each calling setBoardColor on the shown board.
class BoardColourToolbar : public CardToolbar {
    Q_OBJECT
public:
    BoardColourToolbar(const QString& label, BoardStore& store, QWidget* parent = nullptr);

    // The board the buttons colour; its colour marks the pressed button. Null: nothing to colour.
    void setBoard(const BoardPtr& board);
    ToolbarButton* noColourButton() const { return m_noColour; }
    ColourChooser* colours() const { return m_colours; }

private:
    void pick(const std::optional<QString>& colour);

    BoardStore& m_store;
    BoardPtr m_board;
    ToolbarButton* m_noColour;
    ColourChooser* m_colours;
};

} // namespace pinora
