#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace folby {

// A small reader that turns an RTF document into its plain text: paragraphs and line
// breaks become "\n", tabs and table cells "\t"; hex escapes are read in the document's
// code page (Windows-1252 unless it says otherwise), Unicode escapes honour the
// fallback-skip count; font, colour and style tables, pictures, metadata, field
// instructions and other ignorable destinations are left out. Nothing when the bytes
// are not an RTF document.
class RtfReader
{
public:
    static std::optional<QString> plainText(const QByteArray &rtf);
};

} // namespace folby
