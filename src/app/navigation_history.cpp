#include "app/navigation_history.h"

namespace pinora {

NavigationHistory::NavigationHistory(QObject* parent) : QObject(parent) {}

void NavigationHistory::push(const Entry& entry)
{
    m_entries.resize(m_index + 1);
    m_entries.push_back(entry);
    m_index = m_entries.size() - 1;
}

void NavigationHistory::replace(const Entry& entry)
{
    m_entries[m_index] = entry;
}

void NavigationHistory::back()
{
    if (!canGoBack())
        return;
    --m_index;
    Q_EMIT stepped();
}

void NavigationHistory::forward()
{
    if (!canGoForward())
        return;
    ++m_index;
    Q_EMIT stepped();
}

} // namespace pinora
