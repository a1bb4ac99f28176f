#pragma once

class QGraphicsItem;
class QGraphicsProxyWidget;
class QWidget;

namespace pinora {

// Puts a widget (a button, a field) on a card through a proxy, hidden until the card shows it.
// The widget is hidden before it is embedded: a proxy shows what it takes in, and a shown
// top-level widget gets a window of its own from the windowing system, a cost a board of
// hundreds of cards would pay at every start for controls it never shows.
QGraphicsProxyWidget* embedHidden(QGraphicsItem* parent, QWidget* widget, double z = 5);

} // namespace pinora
