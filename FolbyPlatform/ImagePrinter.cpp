#include "FolbyPlatform/ImagePrinter.h"

namespace folby {

std::optional<ImagePrint> ImagePrinter::print(const QString &path) const
{
    return ImagePrint::ofFile(path);
}

const ImagePrinter &ImagePrinter::system()
{
    static const ImagePrinter printer;
    return printer;
}

} // namespace folby
