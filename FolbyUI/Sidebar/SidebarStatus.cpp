/*
 * Copies the model's progress fields into a plain value, then derives the footer's line and its
 * indicator from that copy alone, so both describe the same moment even if the model moves on.
 */
#include "FolbyUI/Sidebar/SidebarStatus.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Model/AppModel.h"

using namespace Qt::StringLiterals;

namespace folby {

SidebarStatus SidebarStatus::of(const AppModel &model)
{
    // The values are matched to the struct's fields by position, and swapping two neighbouring
    // qint64 values would still compile, so keep this order equal to the declaration order.
    return { model.paused(), model.isIndexing(), model.indexedFound(), model.ocrDone(),
        model.ocrTotal(), model.totalBytes(), model.totalCount(), model.indexingProblem(),
        model.passedOver() };
}

QString SidebarStatus::text(const QLocale &locale) const
{
    if (paused)
        return u"Paused"_s;
    switch (indexingProblem) {
    case EngineEvent::Problem::None:
        break;
    case EngineEvent::Problem::DiskFull:
        return u"Indexing stopped \u00B7 disk full"_s;
    case EngineEvent::Problem::ReadOnly:
        return u"Indexing stopped \u00B7 index is read-only"_s;
    case EngineEvent::Problem::Other:
        return u"Indexing stopped \u00B7 index can\u2019t be written"_s;
    }
    if (isIndexing)
        return u"Scanning \u00B7 "_s + locale.toString(indexedFound) + u" files"_s;
    if (readingText())
        return u"Reading text \u00B7 "_s + locale.toString(ocrDone) + u'/'
            + locale.toString(ocrTotal);
    QString text = ByteFormat::shortString(totalBytes) + u" \u00B7 "_s + locale.toString(totalCount)
        + u" files"_s;
    if (passedOver > 0)
        text += u" \u00B7 "_s + locale.toString(passedOver) + u" passed over"_s;
    return text;
}

SidebarStatus::Indicator SidebarStatus::indicator() const
{
    // Tested before paused: with paused set and 500 of 1,200 texts read, the indicator is working
    // although text() says "Paused".
    if (isIndexing || readingText())
        return Indicator::working;
    return paused ? Indicator::paused : Indicator::idle;
}

} // namespace folby
