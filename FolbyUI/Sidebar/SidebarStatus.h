#pragma once

#include "FolbyEngine/EngineEvent.h"

#include <QLocale>
#include <QString>

namespace folby {

class AppModel;

// The footer's status line and its activity indicator, decided from the model's
// progress fields. Pure.
struct SidebarStatus
{
    enum class Indicator : quint8 { working, idle, paused };

    bool paused = false;
    bool isIndexing = false;
    qint64 indexedFound = 0;
    qint64 ocrDone = 0;
    qint64 ocrTotal = 0;
    qint64 totalBytes = 0;
    qint64 totalCount = 0;
    EngineEvent::Problem indexingProblem = EngineEvent::Problem::None;
    qint64 passedOver = 0;

    static SidebarStatus of(const AppModel &model);

    // "Paused"; "Indexing stopped · disk full" (or why else it stopped); "Scanning ·
    // 1,234 files"; "Reading text · 500/1,200"; else the size and count of the library
    // ("1.2 GB · 3,456 files"), followed by " · 12 passed over" when entries were. The
    // first that applies wins.
    QString text(const QLocale &locale = QLocale()) const;
    // Working dots while a crawl or text recognition runs (paused or not); else a dot,
    // quiet while paused.
    Indicator indicator() const;

    bool readingText() const { return ocrTotal > 0 && ocrDone < ocrTotal; }
};

} // namespace folby
