#pragma once

#include <QString>
#include <QStringList>

namespace folby {

// How the search cuts text into words, shared by the search compiler and the
// content search.
namespace SearchTokens {

// Lower-cased maximal runs of letters, digits (any script), "-" and "_"; any other
// character separates runs. "Tax-2024_v2.PDF" gives "tax-2024_v2" and "pdf".
QStringList of(const QString &text);
// The number of user-perceived characters (grapheme clusters).
qsizetype characterCount(const QString &text);

} // namespace SearchTokens

} // namespace folby
