#include "cards/file/save_link.h"

#include "canvas/canvas_view.h"
#include "cards/file/file_view.h"

#include <QAccessibleObject>
#include <QWindow>

namespace pinora {

namespace {

class SaveLinkAccessible : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit SaveLinkAccessible(SaveLink* link) : QAccessibleObject(link) {}

    FileView* card() const { return object() ? static_cast<SaveLink*>(object())->card() : nullptr; }
    const CanvasView* canvas() const { return card() ? card()->context().canvas : nullptr; }

    QWindow* window() const override
    {
        return canvas() && canvas()->window() ? canvas()->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return card() ? QAccessible::queryAccessibleInterface(card()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Link; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QStringLiteral("Save") : QString();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invalid = !card() || !card()->saveLinkShown();
        s.linked = true;
        return s;
    }
    QRect rect() const override
    {
        if (!canvas() || !card()->saveLinkShown())
            return {};
        const QRect onView =
            canvas()->viewportTransform().mapRect(card()->mapRectToScene(card()->saveLinkRect())).toRect();
        return QRect(canvas()->viewport()->mapToGlobal(onView.topLeft()), onView.size());
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && card())
            card()->saveCopy();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* saveLinkFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("pinora::SaveLink"))
        if (auto* link = qobject_cast<SaveLink*>(object))
            return new SaveLinkAccessible(link);
    return nullptr;
}

} // namespace

SaveLink::SaveLink(FileView* card) : QObject(card)
{
    static const bool installed = [] {
        QAccessible::installFactory(saveLinkFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

FileView* SaveLink::card() const
{
    return static_cast<FileView*>(parent());
}

} // namespace pinora
