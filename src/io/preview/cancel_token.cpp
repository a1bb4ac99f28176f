#include "io/preview/cancel_token.h"

#include <map>

namespace pinora {

struct CancelToken::State {
    bool cancelled = false;
    int nextId = 1;
    std::map<int, std::function<void()>> listeners;
};

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel()
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    // A listener may add or remove others (or drop the last copy of this token).
    const std::shared_ptr<State> keep = m_state;
    while (!keep->listeners.empty()) {
        auto node = keep->listeners.extract(keep->listeners.begin());
        node.mapped()();
    }
}

bool CancelToken::isCancelled() const
{
    return m_state->cancelled;
}

int CancelToken::onCancel(std::function<void()> listener)
{
    if (m_state->cancelled)
        return 0;
    const int id = m_state->nextId++;
    m_state->listeners.emplace(id, std::move(listener));
    return id;
}

void CancelToken::removeListener(int id)
{
    m_state->listeners.erase(id);
}

} // namespace pinora
