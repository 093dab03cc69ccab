/*
 * Gives the exception its fixed message, the text for a failed recording.
 */
#include "FolbyEngine/FileActions/JournalUnavailable.h"

#include "FolbyEngine/FileActions/Internal.h"

namespace folby::detail {

JournalUnavailable::JournalUnavailable()
    : Error(textCouldntRecord())
{ }

} // namespace folby::detail
