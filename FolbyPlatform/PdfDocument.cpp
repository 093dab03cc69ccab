#include "FolbyPlatform/PdfDocument.h"

#include <poppler-qt6.h>

#include <mutex>

namespace folby {

PdfDocument::~PdfDocument()
{
    m_document.reset(); // before the device it reads from
}

std::unique_ptr<PdfDocument> PdfDocument::open(const QString &path)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
    });
    std::unique_ptr<PdfDocument> pdf(new PdfDocument);
    pdf->m_file = ContentFile(path);
    if (!pdf->m_file.isOpen())
        return nullptr;
    if (!pdf->m_device.open(pdf->m_file.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return nullptr;
    pdf->m_document = Poppler::Document::load(&pdf->m_device);
    if (!pdf->m_document)
        return nullptr;
    return pdf;
}

int PdfDocument::pageCount() const
{
    return m_document->numPages();
}

bool PdfDocument::isLocked() const
{
    return m_document->isLocked();
}

QString PdfDocument::pageText(int index) const
{
    const std::unique_ptr<Poppler::Page> page = m_document->page(index);
    return page ? page->text(QRectF()) : QString();
}

} // namespace folby
