#pragma once

#include "canvas/icons.h"

#include <QToolButton>

namespace pinora {

// The button of an empty image or file card ("Choose image", "Choose file"): an icon and 13 px
// medium text on the card colour, with a border and the card shadow. While the card is taking
// its content it is disabled and reads "Adding…".
class ChooseButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kShadowRoom = 4;
    ChooseButton(const QString& label, Icon icon, double iconSize, QWidget* parent = nullptr);
    void setAdding(bool adding);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    Icon m_icon;
    double m_iconSize;
};

// The round button over a hidden picture (28 px, line border, card colour and shadow, an
// eye-off icon); pressing it shows the picture.
class RevealButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kDiameter = 28;
    static constexpr int kShadowRoom = 4;
    explicit RevealButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A text button of the "Crop" toolbar: 28 px high, 10 px inner margin left and right, 12 px
// medium text; a filled one is ink with the text in the card colour.
class CropTextButton : public QToolButton {
    Q_OBJECT
public:
    CropTextButton(const QString& label, bool filled, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_filled;
    bool m_hover = false;
};

} // namespace pinora
