/*
 * Keeps the navigation history and the board store's current board in step, in both directions.
 * When the current board changes in the store, followStore pushes a board entry. When the history
 * steps, followHistory switches the store. m_switching stops that switch from pushing an entry of
 * its own. followStore ignores every change until seed has run.
 */
#include "app/board_navigation.h"

#include "document/board_store.h"
#include "document/selectors.h"

namespace pinora {

BoardNavigation::BoardNavigation(BoardStore& store, NavigationHistory& history, QObject* parent)
    : QObject(parent), m_store(store), m_history(history)
{
    connect(&m_store, &BoardStore::stateChanged, this, &BoardNavigation::followStore);
    connect(&m_history, &NavigationHistory::stepped, this, &BoardNavigation::followHistory);
}

void BoardNavigation::seed()
{
    using H = NavigationHistory;
    // Only a monostate current entry counts as an empty history; a board or guard entry means it
    // was filled before.
    if (m_seeded || !std::holds_alternative<std::monostate>(m_history.current())) {
        m_seeded = true;
        return;
    }
    m_seeded = true;
    const State& s = m_store.state();
    // The guard lies below the first board, so going back past it lands on the guard, and
    // followHistory steps forward again.
    m_history.replace(H::Guard{});
    // Example: current board C inside B inside root A gives Guard, A, B, C, with C current.
    for (const BoardPtr& b : ancestorChain(s, s.currentBoardId))
        m_history.push(H::BoardEntry{b->id});
    m_history.push(H::BoardEntry{s.currentBoardId});
}

void BoardNavigation::followStore(const State& state, const State& previous)
{
    // m_switching drops the stateChanged raised by followHistory's own switchBoard, so stepping
    // does not push a duplicate entry.
    if (m_switching || !m_seeded || state.currentBoardId == previous.currentBoardId)
        return;
    m_history.push(NavigationHistory::BoardEntry{state.currentBoardId});
}

void BoardNavigation::followHistory()
{
    using H = NavigationHistory;
    const H::Entry entry = m_history.current();
    if (std::holds_alternative<H::Guard>(entry)) {
        // Back never rests on the guard: step forward onto the first board entry.
        m_history.forward();
        return;
    }
    const auto* board = std::get_if<H::BoardEntry>(&entry);
    if (!board || board->boardId == m_store.state().currentBoardId)
        return;
    // Set around the switch so that followStore ignores the state change it causes.
    m_switching = true;
    m_store.switchBoard(board->boardId);
    m_switching = false;
    // A deleted board or a column board is refused: the entry now names the board shown.
    const QString current = m_store.state().currentBoardId;
    if (current != board->boardId)
        m_history.replace(H::BoardEntry{current});
}

} // namespace pinora
