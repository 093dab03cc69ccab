#include "FolbyPlatform/UtilityPriority.h"

#include "FolbyCore/Logging.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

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

void warnOnce(const char *operation, int error)
{
    static std::atomic_bool warned = false;
    if (!warned.exchange(true))
        qCWarning(lcPlatform, "Couldn't lower a background thread (%s): %s", operation,
            std::strerror(error));
}

} // namespace

void UtilityPriority::applyToCurrentThread()
{
    if (t_applied)
        return;
    t_applied = true;
    const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    // On Linux the nice value and the I/O priority belong to the thread (task) named by tid.
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (current == -1 && errno != 0) {
        warnOnce("getpriority", errno);
    } else {
        const int target = niceFor(processNice());
        if (current < target && ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), target) != 0)
            warnOnce("setpriority", errno);
    }
    if (::syscall(SYS_ioprio_set, ioprioWhoProcess, tid, ioprioClassIdle << ioprioClassShift) != 0)
        warnOnce("ioprio_set", errno);
}

bool UtilityPriority::isAppliedToCurrentThread() { return t_applied; }

int UtilityPriority::processNice()
{
    // The process's own nice value is its first thread's.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    return nice == -1 && errno != 0 ? 0 : nice;
}

int UtilityPriority::niceFor(int processNice)
{
    return std::clamp(processNice + niceValue, niceValue, maxNice);
}

} // namespace folby
