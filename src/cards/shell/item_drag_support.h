#pragma once

#include <QObject>

#include <functional>

namespace pinora {

class BoardStore;

// While it watches, Escape (swallowed, also on its way as a shortcut) or the application going
// inactive cancels a pointer drag of an item.
class DragCancelWatch : public QObject {
public:
    explicit DragCancelWatch(std::function<void()> cancel);
    ~DragCancelWatch() override;

    void watch(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_cancel;
    bool m_watching = false;
};

// Ends an item drag in the store: the drop target cleared, the drag's gesture closed. later:
// once the current event is handled, for a drag whose view is going away with it.
void closeItemDragGesture(BoardStore& store, bool later = false);

} // namespace pinora
