/*
 * Gives each LinkPart an accessibility interface that speaks for one part of its LinkView card.
 * The factory is installed once, when the first LinkPart is constructed; it matches the class name
 * and wraps the object. The interface reads the card's data for name, value and state. A part with
 * an empty rect reports itself invalid, and the press action opens the link.
 */
#include "cards/link/link_parts.h"

#include "cards/shell/card_part_accessible.h"
#include "io/preview/web_address.h"

namespace pinora {

namespace {

class LinkPartAccessible : public CardPartAccessible, public QAccessibleActionInterface {
public:
    explicit LinkPartAccessible(LinkPart* part) : CardPartAccessible(part) {}

    LinkPart* part() const { return static_cast<LinkPart*>(object()); }
    LinkView* card() const { return part() ? part()->card() : nullptr; }
    // A part whose rect on the card is empty counts as not shown; its state is then invalid and it
    // offers no action.
    bool shown() const { return card() && !card()->partRect(part()->part()).isEmpty(); }
    CardView* partCard() const override { return card(); }
    QRectF partRect() const override { return card() ? card()->partRect(part()->part()) : QRectF(); }

    QAccessible::Role role() const override
    {
        // The play part reports as a button; every other part reports as a link.
        return part()->part() == LinkView::Part::play ? QAccessible::Button : QAccessible::Link;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!card())
            return {};
        const QString url = card()->data().url;
        // The play part has no value or description; every other part gives the stored URL.
        if (t == QAccessible::Value || t == QAccessible::Description)
            return part()->part() == LinkView::Part::play ? QString() : url;
        if (t != QAccessible::Name)
            return {};
        switch (part()->part()) {
        case LinkView::Part::play:
            return QStringLiteral("Play video");
        case LinkView::Part::title: {
            const LinkPreview* p = card()->data().shownPreview();
            // The title part falls back to the host when there is no shown preview or its title is
            // absent or empty.
            return p && p->title && !p->title->isEmpty() ? *p->title : displayHost(url);
        }
        default:
            return displayHost(url);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!shown()) {
            s.invalid = true;
            return s;
        }
        s.linked = part()->part() != LinkView::Part::play;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Exposing the action interface lets assistive tools list and trigger the press action.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return CardPartAccessible::interface_cast(type);
    }
    QStringList actionNames() const override { return shown() ? QStringList{pressAction()} : QStringList(); }
    void doAction(const QString& name) override
    {
        // Does nothing when the name differs or the part is not shown.
        if (name == pressAction() && shown())
            card()->openLink();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* linkPartFactory(const QString& key, QObject* object)
{
    // Qt passes the object's class name, namespace included, as the key.
    if (key == QLatin1String("pinora::LinkPart"))
        if (auto* part = qobject_cast<LinkPart*>(object))
            return new LinkPartAccessible(part);
    return nullptr;
}

} // namespace

LinkPart::LinkPart(LinkView* card, LinkView::Part part) : QObject(card), m_part(part)
{
    // A function-local static runs the install once, however many LinkParts are made.
    static const bool installed = [] {
        QAccessible::installFactory(linkPartFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

LinkView* LinkPart::card() const
{
    // The constructor makes the card this object's QObject parent, which this cast relies on;
    // reparenting a part would break it.
    return static_cast<LinkView*>(parent());
}

} // namespace pinora
