#pragma once

#include <functional>
#include <memory>

namespace pinora {

// A cancel signal shared by whoever may cancel and whoever must stop: copies share one
// state. Listeners run once, on the thread that calls cancel(), in the order they were added.
class CancelToken {
public:
    CancelToken();

    void cancel();
    bool isCancelled() const;

    // Adds a listener for a cancel still to come; returns 0 (and adds nothing) when the
    // token is already cancelled.
    int onCancel(std::function<void()> listener);
    void removeListener(int id);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace pinora
