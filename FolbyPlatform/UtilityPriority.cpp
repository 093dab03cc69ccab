#include "FolbyPlatform/UtilityPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace folby {

namespace {

thread_local bool t_applied = false;

// From the kernel's ioprio interface (linux/ioprio.h), not wrapped by glibc.
constexpr int ioprioClassShift = 13;
constexpr int ioprioClassIdle = 3;
constexpr int ioprioWhoProcess = 1;

} // namespace

void UtilityPriority::applyToCurrentThread()
{
    if (t_applied)
        return;
    t_applied = true;
    const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    // On Linux the nice value and the I/O priority belong to the thread (task) named by tid.
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (current < niceValue)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), niceValue);
    ::syscall(SYS_ioprio_set, ioprioWhoProcess, tid, ioprioClassIdle << ioprioClassShift);
}

bool UtilityPriority::isAppliedToCurrentThread() { return t_applied; }

QThreadPool *UtilityPriority::pool()
{
    static QThreadPool *const instance = [] {
        auto *p = new QThreadPool;
        p->setObjectName(QStringLiteral("Folby utility"));
        p->setMaxThreadCount(qMax(1, QThread::idealThreadCount() / 2));
        return p;
    }();
    return instance;
}

} // namespace folby
