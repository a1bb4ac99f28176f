#pragma once

#include <QFuture>

namespace pinora {

// For an owner's destructor: work not started yet never starts, work under way is waited for,
// and no continuation of it runs. Cancelling first matters: the wait may run a queued task on
// this thread, and a continuation attached with QFuture::then(this, ...) would then run at once,
// inside the destructor, on an owner half gone.
template <typename T> void cancelAndWait(QFuture<T> future)
{
    future.cancel();
    future.waitForFinished();
}

} // namespace pinora
