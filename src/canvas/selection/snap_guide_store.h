#pragma once

#include "canvas/selection/snapping.h"

#include <QObject>

#include <vector>

namespace pinora {

// The guides shown while cards are dragged. Kept apart from the board store so that a drag
// step never copies the document; an update equal to the current guides changes nothing, so
// the overlay repaints only when the guides change.
class SnapGuideStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::vector<SnapGuide>& guides() const { return m_guides; }
    // Returns whether the guides changed.
    bool setGuides(const std::vector<SnapGuide>& guides);
    void clear() { setGuides({}); }

Q_SIGNALS:
    void guidesChanged();

private:
    std::vector<SnapGuide> m_guides;
};

} // namespace pinora
