#pragma once

#include "FolbyPlatform/ReadBudget.h"

#include <QString>

#include <chrono>
#include <optional>

namespace folby {

// Text recognition in images with Tesseract and its English data. Each calling thread
// keeps one engine, created on first use and reused for every later image; the engine
// runs single-threaded (OpenMP teams only multiply CPU time here). Recognised text is
// the user's data: it is returned, never logged.
class Ocr
{
public:
    // The lines of text found in the image, in reading order, joined with "\n"; blank
    // lines are dropped. Nothing when no text was found or the image cannot be read.
    static std::optional<QString> recognize(const QString &path);
    // The same within a budget: a file over its size cap is not read, and a
    // recognition still running when its time is spent is abandoned (nothing).
    static std::optional<QString> recognize(const QString &path, ReadBudget &budget);

    // Largest image file read for recognition, and the time one image may take.
    static constexpr qint64 largestFile = 64LL * 1024 * 1024;
    static constexpr std::chrono::milliseconds timeLimit { 60'000 };
    static ReadBudget budget() { return ReadBudget(largestFile, timeLimit); }
};

} // namespace folby
