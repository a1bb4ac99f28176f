#include "app/update_store.h"

#include "support/version_compare.h"

namespace pinora {

UpdateState applyCheck(const UpdateState& state, const QString& running,
                       const std::optional<ReleaseManifest>& manifest)
{
    UpdateState next = state;
    next.current = running;
    if (!manifest)
        return next;
    const bool known = !running.isEmpty();
    next.available = known && compareVersions(manifest->version, running) > 0
                         ? std::optional(manifest->version)
                         : std::nullopt;
    next.message = manifest->message;
    next.blocked =
        known && manifest->minimumVersion && compareVersions(running, *manifest->minimumVersion) < 0;
    next.dismissed = state.dismissed && next.available == state.available && next.message == state.message;
    return next;
}

void UpdateStore::set(UpdateState state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT changed(m_state);
}

void UpdateStore::dismiss()
{
    UpdateState next = m_state;
    next.dismissed = true;
    set(std::move(next));
}

} // namespace pinora
