/*
 * Decodes the file anew for each print or detail asked for and keeps nothing, so one shared const
 * printer can serve every caller.
 */
#include "FolbyPlatform/ImagePrinter.h"

namespace folby {

std::optional<ImagePrint> ImagePrinter::print(const QString &path) const
{
    return ImagePrint::ofFile(path);
}

std::optional<ImageDetail> ImagePrinter::detail(const QString &path) const
{
    return ImageDetail::of(ImagePrint::load(path));
}

const ImagePrinter &ImagePrinter::system()
{
    static const ImagePrinter printer;
    return printer;
}

} // namespace folby
