#pragma once

#include <functional>

namespace folby {

// Runs `work(slice)` once for each slice 0 … count − 1, on the calling thread and on a
// few helper threads at once, and returns when every slice is done. The slices are
// taken in turn by whichever thread is free, the calling one included, so a call never
// waits for a helper that has not started (helpers busy with another call, or a machine
// with one core): the caller then runs every slice itself. `work` must not throw and
// must not call this again.
void forEachSlice(int count, const std::function<void(int)> &work);

// The number of threads that can run slices at once, the calling one included.
int sliceThreads();

} // namespace folby
