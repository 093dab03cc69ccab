#include "FolbyUI/Sidebar/SidebarStatus.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Model/AppModel.h"

using namespace Qt::StringLiterals;

namespace folby {

SidebarStatus SidebarStatus::of(const AppModel &model)
{
    return {model.paused(), model.isIndexing(), model.indexedFound(), model.ocrDone(),
        model.ocrTotal(), model.totalBytes(), model.totalCount()};
}

QString SidebarStatus::text(const QLocale &locale) const
{
    if (paused)
        return u"Paused"_s;
    if (isIndexing)
        return u"Scanning \u00B7 "_s + locale.toString(indexedFound) + u" files"_s;
    if (readingText())
        return u"Reading text \u00B7 "_s + locale.toString(ocrDone) + u'/' + locale.toString(ocrTotal);
    return ByteFormat::shortString(totalBytes) + u" \u00B7 "_s + locale.toString(totalCount)
        + u" files"_s;
}

SidebarStatus::Indicator SidebarStatus::indicator() const
{
    if (isIndexing || readingText())
        return Indicator::working;
    return paused ? Indicator::paused : Indicator::idle;
}

} // namespace folby
