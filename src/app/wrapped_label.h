#pragma once

#include <QLabel>

#include <array>
#include <utility>

namespace pinora {

// A word-wrapping label that remembers its height for the last few widths. A layout asks every
// wrapping label in it for its height whenever any one of them changes, and QLabel lays its
// whole text out again for each question: in the settings dialog each progress text would
// re-measure every hint of every section.
class WrappedLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappedLabel(const QString& text = {}, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    static constexpr int kRemembered = 4;
    // What the heights were measured for; any other text or setting measures again. Fonts,
    // styles and contents margins announce their changes.
    struct Measured {
        QString text;
        int margin = 0;
        int indent = 0;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::AutoText;
        bool operator==(const Measured&) const = default;
    };
    mutable Measured m_measured;
    // Width and height; a width of -1 is an empty slot.
    mutable std::array<std::pair<int, int>, kRemembered> m_heights;
    mutable int m_next = 0;
    void forget() const;
};

} // namespace pinora
