/*
 * Opens a PDF as a chain: Poppler reads from a QFile device, which reads through the descriptor of
 * the ContentFile. One object holds all three, and open() hands it out only once the document has
 * loaded, so the other methods use m_document without a null check.
 */
#include "FolbyPlatform/PdfDocument.h"

#include "FolbyPlatform/BudgetedFile.h"
#include "FolbyPlatform/ReadBudget.h"

#include <poppler-qt6.h>

#include <mutex>

namespace folby {

PdfDocument::~PdfDocument()
{
    m_document.reset(); // before the device it reads from
}

std::unique_ptr<PdfDocument> PdfDocument::open(const QString &path, ReadBudget *budget)
{
    // The error function is global to Poppler, so one call per process is enough, whichever thread
    // comes first.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
    });
    std::unique_ptr<PdfDocument> pdf(new PdfDocument);
    pdf->m_file = ContentFile(path);
    if (!pdf->m_file.isOpen())
        return nullptr;
    if (budget) {
        if (!budget->admits(pdf->m_file.size()))
            return nullptr;
        pdf->m_device = std::make_unique<BudgetedFile>(pdf->m_file.fd(), *budget);
        if (!pdf->m_device->isOpen())
            return nullptr;
    } else {
        pdf->m_device = std::make_unique<QFile>();
        if (!pdf->m_device->open(
                pdf->m_file.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return nullptr;
    }
    pdf->m_document = Poppler::Document::load(pdf->m_device.get());
    // Once time is spent reads fail, so even a document that loaded may be incomplete and is
    // dropped.
    if (!pdf->m_document || (budget && budget->expired()))
        return nullptr;
    return pdf;
}

int PdfDocument::pageCount() const { return m_document->numPages(); }

bool PdfDocument::isLocked() const { return m_document->isLocked(); }

QString PdfDocument::pageText(int index) const
{
    const std::unique_ptr<Poppler::Page> page = m_document->page(index);
    return page ? page->text(QRectF()) : QString();
}

} // namespace folby
