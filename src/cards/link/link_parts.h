#pragma once

#include "cards/link/link_view.h"

#include <QObject>

namespace pinora {

// One painted link of a link card as assistive technology sees it: the link text, the title
// (links) or "Play video" (a button), each pressed to open the address. Made only when a
// client asks for the card's children.
class LinkPart : public QObject {
    Q_OBJECT
public:
    LinkPart(LinkView* card, LinkView::Part part);

    LinkView* card() const;
    LinkView::Part part() const { return m_part; }

private:
    LinkView::Part m_part;
};

} // namespace pinora
