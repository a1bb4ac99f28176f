#include "canvas/selection/snap_guide_store.h"

namespace pinora {

bool SnapGuideStore::setGuides(const std::vector<SnapGuide>& guides)
{
    if (guides == m_guides)
        return false;
    m_guides.assign(guides.begin(), guides.end());
    Q_EMIT guidesChanged();
    return true;
}

} // namespace pinora
