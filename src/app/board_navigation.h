#pragma once

#include "app/navigation_history.h"
#include "document/state.h"

#include <QObject>

namespace pinora {

class BoardStore;

// Ties board changes to the navigation history: seeds it with the way down to the board open
// at start, pushes an entry whenever the current board changes, and switches boards when the
// user steps through it.
class BoardNavigation : public QObject {
    Q_OBJECT
public:
    BoardNavigation(BoardStore& store, NavigationHistory& history, QObject* parent = nullptr);

    // Once, when the root view is first shown: a guard entry, then the current board's
    // ancestors from the root down, then the current board. An entry that already holds a
    // board or the guard means the history was seeded before; then nothing happens.
    void seed();

    void back() { m_history.back(); }
    void forward() { m_history.forward(); }

private:
    void followStore(const State& state, const State& previous);
    void followHistory();

    BoardStore& m_store;
    NavigationHistory& m_history;
    bool m_seeded = false;
    bool m_switching = false;
};

} // namespace pinora
