#include "app/wrapped_label.h"

#include <QEvent>

namespace pinora {

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setWordWrap(true);
    forget();
}

void WrappedLabel::forget() const
{
    m_heights.fill({-1, 0});
    m_next = 0;
}

int WrappedLabel::heightForWidth(int width) const
{
    Measured now{text(), margin(), indent(), alignment(), textFormat()};
    if (now != m_measured) {
        forget();
        m_measured = std::move(now);
    }
    for (const auto& [w, h] : m_heights)
        if (w == width)
            return h;
    const int height = QLabel::heightForWidth(width);
    m_heights[size_t(m_next)] = {width, height};
    m_next = (m_next + 1) % kRemembered;
    return height;
}

void WrappedLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        forget();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

} // namespace pinora
