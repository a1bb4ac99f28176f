/*
 * Builds the export form and keeps its controls consistent with the chosen format. The format
 * box's item data tells a folder export (no data) from a picture format. follow runs on every
 * format change and once at construction, enabling or disabling the include, scale and dots
 * controls. choice reads the controls back into an ExportChoice.
 */
#include "app/export_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pinora {

ExportDialog::ExportDialog(const QString& boardName, int selectedCount, QWidget* parent)
    : QDialog(parent), m_format(new QComboBox(this)),
      m_whole(new QRadioButton(QStringLiteral("Whole board"), this)), m_selection(new QRadioButton(this)),
      m_includeLabel(new QLabel(QStringLiteral("Include"), this)),
      m_scaleLabel(new QLabel(QStringLiteral("Scale"), this)), m_scale(new QComboBox(this)),
      m_grid(new QCheckBox(QStringLiteral("Show the dots"), this)), m_selectedCount(selectedCount)
{
    setWindowTitle(QStringLiteral("Export \u201c%1\u201d").arg(boardName));
    setAccessibleName(windowTitle());
    auto* form = new QFormLayout;
    // Added without data, so currentData() is invalid; follow and choice recognise the folder
    // format by that.
    m_format->addItem(QStringLiteral("Folder of open files (JSON Canvas, Markdown)"));
    m_format->addItem(QStringLiteral("PNG picture"), int(PictureFormat::png));
    m_format->addItem(QStringLiteral("PDF document"), int(PictureFormat::pdf));
    m_format->addItem(QStringLiteral("SVG picture"), int(PictureFormat::svg));
    m_format->setAccessibleName(QStringLiteral("Format"));
    auto* formatLabel = new QLabel(QStringLiteral("Format"), this);
    formatLabel->setBuddy(m_format);
    form->addRow(formatLabel, m_format);

    m_whole->setAccessibleName(m_whole->text());
    // Example: a count of 1 reads "Selected card", a count of 3 reads "3 selected cards"; the
    // accessible name stays the same either way.
    m_selection->setText(selectedCount == 1 ? QStringLiteral("Selected card")
                                            : QStringLiteral("%1 selected cards").arg(selectedCount));
    m_selection->setAccessibleName(QStringLiteral("Selected cards"));
    // The group makes the two radio buttons exclusive; the whole board starts checked.
    auto* include = new QButtonGroup(this);
    include->addButton(m_whole);
    include->addButton(m_selection);
    m_whole->setChecked(true);
    auto* includeBox = new QVBoxLayout;
    includeBox->addWidget(m_whole);
    includeBox->addWidget(m_selection);
    m_includeLabel->setBuddy(m_whole);
    form->addRow(m_includeLabel, includeBox);

    m_scale->addItem(QStringLiteral("1x"), 1);
    m_scale->addItem(QStringLiteral("2x"), 2);
    m_scale->setAccessibleName(QStringLiteral("Scale"));
    m_scaleLabel->setBuddy(m_scale);
    form->addRow(m_scaleLabel, m_scale);
    m_grid->setAccessibleName(m_grid->text());
    // The empty label puts the checkbox in the field column.
    form->addRow(QString(), m_grid);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // AcceptRole makes this button emit accepted, which is connected to accept below.
    QPushButton* go = buttons->addButton(QStringLiteral("Export…"), QDialogButtonBox::AcceptRole);
    go->setAccessibleName(QStringLiteral("Export"));
    go->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(m_format, &QComboBox::currentIndexChanged, this, &ExportDialog::follow);
    // Run once so the controls start out matching the first item, the folder.
    follow();
}

void ExportDialog::follow()
{
    // A folder holds every card of the board and the boards below; pictures draw what is chosen.
    const bool picture = m_format->currentData().isValid();
    // Example: with "PDF document" picked, picture is true and png is false, so include and dots
    // are enabled but scale is not.
    const bool png = picture && PictureFormat(m_format->currentData().toInt()) == PictureFormat::png;
    m_whole->setEnabled(picture);
    m_includeLabel->setEnabled(picture);
    // Selected cards stay disabled while nothing is selected, even for pictures.
    m_selection->setEnabled(picture && m_selectedCount > 0);
    // A folder always covers the whole board, so a checked selection is moved back to the whole
    // board rather than left checked while disabled.
    if (!picture)
        m_whole->setChecked(true);
    m_scale->setEnabled(png);
    m_scaleLabel->setEnabled(png);
    m_grid->setEnabled(picture);
}

ExportChoice ExportDialog::choice() const
{
    ExportChoice c;
    if (m_format->currentData().isValid())
        c.picture = PictureFormat(m_format->currentData().toInt());
    // selectionOnly and grid are forced false for a folder, even when their disabled controls were
    // left checked.
    c.selectionOnly = c.picture && m_selection->isChecked();
    // The scale is read even while disabled, so a PDF or SVG choice still carries the last picked
    // 1 or 2.
    c.scale = m_scale->currentData().toInt();
    c.grid = c.picture && m_grid->isChecked();
    return c;
}

} // namespace pinora
