/*
 * Gives DialogButton its own accessibility interface, which reports a button with a popup whose
 * expanded state follows setExpanded. The first DialogButton constructed installs a factory with
 * Qt. Qt then asks the factory for an interface by class name. setExpanded raises a state-change
 * event so that assistive technology hears the switch.
 */
#include "app/dialog_button.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace pinora {

namespace {

class DialogButtonAccessible : public QAccessibleWidget {
public:
    explicit DialogButtonAccessible(DialogButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    DialogButton* button() const { return static_cast<DialogButton*>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // hasPopup and expandable are always set; expanded is read live from the button on each
        // query.
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = button()->expanded();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return button()->toolTip();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Press is listed first, and only while the button is enabled.
        if (button()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && button()->isEnabled())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* dialogButtonFactory(const QString& key, QObject* object)
{
    // The key is the class name with its namespace; any other class gets nullptr, leaving it to
    // Qt's other factories.
    if (key == QLatin1String("pinora::DialogButton"))
        if (auto* button = qobject_cast<DialogButton*>(object))
            return new DialogButtonAccessible(button);
    return nullptr;
}

} // namespace

DialogButton::DialogButton(QWidget* parent) : QToolButton(parent)
{
    // A function-local static installs the factory once per process, however many buttons are
    // built.
    static const bool installed = [] {
        QAccessible::installFactory(dialogButtonFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void DialogButton::setExpanded(bool expanded)
{
    // An unchanged value raises no event.
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    QAccessible::State changed;
    // The event only flags which state changed; the new value is read back through state().
    changed.expanded = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace pinora
