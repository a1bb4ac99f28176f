#pragma once

#include <QToolButton>

#include <functional>

namespace pinora {

// A 20 x 20 icon button of the column header: faint ink, a light tint under the pointer, ink on
// a tint while active (its toolbar is open). Never takes the keyboard focus.
class ColumnHeaderButton : public QToolButton {
    Q_OBJECT
public:
    using IconPainter = std::function<void(QPainter&, const QRectF& box, const QColor& ink)>;
    ColumnHeaderButton(const QString& accessibleName, const QString& tip, IconPainter icon,
                       QWidget* parent = nullptr);

    // Collapse and Expand share one button.
    void setLabels(const QString& accessibleName, const QString& tip, IconPainter icon);
    void setActive(bool active);
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconPainter m_icon;
    bool m_active = false;
};

// "Add a note": a full-width row with a plus icon and 12.5 px medium muted text.
class AddNoteButton : public QToolButton {
    Q_OBJECT
public:
    explicit AddNoteButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The up-and-down chevron of "Expand column".
void paintChevronsUpDown(QPainter& painter, const QRectF& box, const QColor& ink);

} // namespace pinora
