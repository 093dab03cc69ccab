#pragma once

namespace folby {

// How the process's heap gives memory back to the system. Called once, first thing in
// main(), before any thread starts.
class HeapSettings
{
public:
    // At most this many heaps ("arenas") shared by all threads. Each heap keeps the
    // memory freed in it for its own later use; with one per thread (up to eight per
    // core by default) the lists a dozen reading threads freed stay resident many times.
    static constexpr int arenas = 4;
    // Blocks of this many bytes or more are mapped on their own and unmapped as soon as
    // they are freed (a list of thousands of records, a file's text). Left to itself the
    // heap raises this threshold up to 32 MiB after the first such block is freed, and
    // from then on keeps every block below it once freed. Blocks of a quarter to one
    // megabyte come and go by the thousand in a long session (a media file's probe and
    // stream search, an image's head, SQLite's allocations as a reader begins a read,
    // record and key lists read in pieces): kept in the heaps, each left a hole between
    // longer-lived records that the heap could neither fill nor give back.
    static constexpr int mappedBlockBytes = 256 * 1024;
    // Free memory at the top of a heap is given back to the system once it exceeds this
    // many bytes. Setting the mapped-block threshold also fixes this one, at 128 KiB
    // unless it is set too: a heap that shrinks past 128 KiB after nearly every record
    // of a crawl is given back and faulted in again row after row (a crawl resumed
    // after a kill took 47–62 s instead of 7–8 s). Blocks that large are mapped on their
    // own, so a few megabytes is room enough for a record's churn; more is memory
    // held for nothing at the top of each of the four heaps (10–20 MiB together through
    // a long action at a million files with 64 MiB).
    static constexpr int trimThresholdBytes = 8 * 1024 * 1024;

    static void apply();

    // Gives the free memory inside every heap back to the system (not only at the heaps'
    // tops, as the trim threshold does): what was freed between blocks still in use.
    // It holds each heap's lock while it walks that heap's free blocks, the main
    // thread's heap included (from a few milliseconds to tens of milliseconds, the
    // longest under load): call it off the main thread, once the interface is idle.
    static void giveBackFree();
};

} // namespace folby
