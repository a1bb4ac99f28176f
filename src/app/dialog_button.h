#pragma once

#include <QToolButton>

namespace pinora {

// A button that opens a dialog or panel: assistive technology hears that it opens a dialog and
// whether that is open now (expanded).
class DialogButton : public QToolButton {
    Q_OBJECT
public:
    explicit DialogButton(QWidget* parent = nullptr);

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

private:
    bool m_expanded = false;
};

} // namespace pinora
