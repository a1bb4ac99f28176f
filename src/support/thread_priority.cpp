#include "support/thread_priority.h"

#include <QCoreApplication>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <utility>

namespace pinora {

void lowerThreadPriority()
{
    // A task may run on the thread that waits for it (Qt takes a task that has not started
    // rather than block), so this can be called on the UI thread: that one keeps its priority,
    // which an unprivileged process could not raise again.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return;
    thread_local bool lowered = false;
    if (std::exchange(lowered, true))
        return;
#ifdef Q_OS_LINUX
    // Qt's thread priorities change nothing under Linux's default scheduling policy, where
    // every thread has the same static priority; the thread's own nice value is what counts.
    // At 19 a worker weighs 1/68 of the UI thread, so even a dozen of them (a restore's writers
    // and the decoders) take a few percent of its core while it draws, and all of an idle one.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

} // namespace pinora
