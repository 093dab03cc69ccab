#pragma once

#include "FolbyPlatform/ImageDetail.h"
#include "FolbyPlatform/ImagePrint.h"

#include <QString>

#include <optional>

namespace folby {

// Where the look-alike search gets the print of a photo file, and the detail that
// confirms a pair whose prints are close. The system printer decodes the file; tests
// put in one that answers from a table.
class ImagePrinter
{
public:
    virtual ~ImagePrinter() = default;

    // The print of the image file, or nothing when it cannot be made.
    virtual std::optional<ImagePrint> print(const QString &path) const;
    // The detail of the image file (ImageDetail::of of the decoded picture, as shown),
    // or nothing when it cannot be made.
    virtual std::optional<ImageDetail> detail(const QString &path) const;

    // The printer that decodes files (ImagePrint::ofFile); stateless, any thread.
    static const ImagePrinter &system();
};

} // namespace folby
