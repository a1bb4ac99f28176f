#pragma once

#include "cards/export/board_picture.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace pinora {

// What the user chose in the export dialog.
struct ExportChoice {
    std::optional<PictureFormat> picture; // none: a folder of open files
    bool selectionOnly = false;
    int scale = 1;
    bool grid = false;
};

// The small "Export" dialog: the format (a folder of open files, PNG, PDF or SVG), what to
// include (the whole board, or the selected cards when there are any) and, for a PNG, its
// scale; the dots only for pictures. "Export…" goes on to the save or folder dialog.
class ExportDialog : public QDialog {
    Q_OBJECT
public:
    ExportDialog(const QString& boardName, int selectedCount, QWidget* parent = nullptr);

    ExportChoice choice() const;

    QComboBox* formatBox() const { return m_format; }
    QRadioButton* wholeBoard() const { return m_whole; }
    QRadioButton* selection() const { return m_selection; }
    QLabel* includeLabel() const { return m_includeLabel; }
    QComboBox* scaleBox() const { return m_scale; }
    QLabel* scaleLabel() const { return m_scaleLabel; }
    QCheckBox* gridBox() const { return m_grid; }

private:
    void follow();

    QComboBox* m_format;
    QRadioButton* m_whole;
    QRadioButton* m_selection;
    QLabel* m_includeLabel;
    QLabel* m_scaleLabel;
    QComboBox* m_scale;
    QCheckBox* m_grid;
    int m_selectedCount;
};

} // namespace pinora
