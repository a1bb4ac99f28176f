#pragma once

#include "document/card_style.h"

#include <QObject>

#include <optional>

namespace pinora {

// The style taken by Copy Style, kept for Paste Style while the program runs (never saved).
class StyleClipboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<CardStyle>& style() const { return m_style; }
    void set(CardStyle style)
    {
        m_style = std::move(style);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    std::optional<CardStyle> m_style;
};

} // namespace pinora
