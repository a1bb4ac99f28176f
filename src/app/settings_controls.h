#pragma once

#include "app/wrapped_label.h"

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

class QProgressBar;

// The controls of the settings dialog: radio groups (colour swatches and segmented
// controls), the switch, the status line and the dialog's buttons, drawn from the theme.
namespace pinora {

class RadioGroup;

// One choice of a radio group. Exclusivity, arrow keys and the group's single tab stop are
// the group's business; an option only ever becomes chosen by a press, never unchosen.
class RadioOption : public QRadioButton {
    Q_OBJECT
public:
    RadioOption(const QString& value, RadioGroup* group);
    const QString& value() const { return m_value; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void nextCheckState() override { setChecked(true); }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hovered() const { return m_hovered; }

private:
    RadioGroup* m_group;
    QString m_value;
    bool m_hovered = false;
};

// A round colour swatch: 24 px filled with its colour and a 1 px #cbcbcb border; chosen, a 2 px
// accent ring 2 px off it; hovered, the same ring in #cbcbcb. Named by its colour's name.
class SwatchOption : public RadioOption {
    Q_OBJECT
public:
    static constexpr int kDiameter = 24;
    static constexpr int kRingGap = 2;
    static constexpr int kRing = 2;
    static constexpr int kReach = kRingGap + kRing; // how far the ring lies outside the swatch

    SwatchOption(const QString& name, const QString& value, RadioGroup* group);
    QSize sizeHint() const override;
    QRectF swatchRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// One button of a segmented control: 12 px medium text with 12 px at each side; chosen, ink on
// the tint; otherwise muted ink, tinted on hover.
class SegmentOption : public RadioOption {
    Q_OBJECT
public:
    SegmentOption(const QString& label, const QString& value, RadioGroup* group);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A named group of options of which at most one is chosen (a stored value outside the list
// chooses none). Tab reaches the group once, at its chosen option (else its first); the arrow
// keys, Home and End choose the neighbouring, first or last option.
class RadioGroup : public QWidget {
    Q_OBJECT
public:
    enum class Look { Swatches, Segments };
    static constexpr int kSwatchGap = 6;
    static constexpr int kSegmentHeight = 32;

    RadioGroup(const QString& name, Look look, QWidget* parent = nullptr);

    SwatchOption* addSwatch(const QString& name, const QString& value);
    SegmentOption* addSegment(const QString& label, const QString& value);
    // Shows the value as chosen, or nothing when no option has it; says nothing.
    void setValue(const QString& value);
    QString value() const;
    const QList<RadioOption*>& options() const { return m_options; }
    RadioOption* option(const QString& value) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The user chose an option (not a setValue).
    void chosen(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class RadioOption;
    void add(RadioOption* option);
    void choose(RadioOption* option);
    void step(RadioOption* from, int key);
    void fixTabStop();
    void place();

    Look m_look;
    QList<RadioOption*> m_options;
};

// The "Show icons only" switch: a 16 x 16 box, filled with the accent and ticked when on.
class SwitchBox : public QCheckBox {
    Q_OBJECT
public:
    static constexpr int kBox = 16;
    explicit SwitchBox(const QString& name, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kBox + 4, kBox + 4}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A status line (12 px, muted): hidden while empty, announced when its text changes.
class StatusLine : public WrappedLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);
    void setStatus(const QString& text);

Q_SIGNALS:
    void statusChanged(const QString& text);
};

// The dialog's text buttons: plain (card with a line border) or accent (the accent filled).
enum class ButtonLook { Plain, Accent };
QPushButton* dialogButton(const QString& text, ButtonLook look, QWidget* parent);
// A slim determinate progress bar in the accent colour.
QProgressBar* progressBar(const QString& name, QWidget* parent);
// A progress bar with its Cancel button beside it, for work the user may stop; hidden until
// shown.
class ProgressRow : public QWidget {
    Q_OBJECT
public:
    ProgressRow(const QString& barName, const QString& cancelName, const QString& cancelTip,
                QWidget* parent = nullptr);
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};

// A 12 px muted hint, wrapping.
QLabel* hintLabel(const QString& text, QWidget* parent);

} // namespace pinora
