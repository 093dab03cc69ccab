#pragma once

#include "FolbyPlatform/ThreadPools.h"

#include <utility>

namespace folby {

// Background work the user is not waiting for (enrichment, scans) runs at utility
// priority: a low CPU share (nice) and the idle I/O class, so it never competes with
// indexing or the interface.
class UtilityPriority
{
public:
    // Lowers the calling thread to utility priority. Idempotent per thread; failures
    // (a kernel without I/O priorities, a sandbox) leave the thread as it was and are
    // logged once per process.
    static void applyToCurrentThread();

    // True once applyToCurrentThread() has run on the calling thread.
    static bool isAppliedToCurrentThread();

    // The shared pool for utility work: ThreadPools::utility().
    static QThreadPool *pool() { return ThreadPools::utility(); }

    // Runs a job on the utility pool: ThreadPools::runUtility().
    template <typename F> static auto run(F &&job)
    {
        return ThreadPools::runUtility(std::forward<F>(job));
    }

    // How far below the process utility threads run (nice), and at least how low: a
    // process started already lowered (`nice folby`) still has its background below
    // its interface, as far as the lowest value allows.
    static constexpr int niceValue = 10;
    static constexpr int maxNice = 19;
    // The nice value utility threads of a process running at `processNice` take.
    static int niceFor(int processNice);
    // The process's nice value (its first thread's).
    static int processNice();
};

} // namespace folby
