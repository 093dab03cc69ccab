#pragma once

#include "FolbyPlatform/ContentFile.h"

#include <QFile>
#include <QString>

#include <memory>

namespace Poppler {
class Document;
}

namespace folby {

class ReadBudget;

// A PDF document opened with Poppler for reading, the one way Folby opens PDFs: read
// without touching the file's access time, Poppler's own diagnostics silenced, and
// the file kept open for as long as the document is used (pages are read lazily).
class PdfDocument
{
public:
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // The document, or nothing when the file cannot be opened or is no PDF. A locked
    // (password-protected) document is returned too: see isLocked(). With a budget, a
    // file over its size cap is not opened, and reads fail once its time is spent (so
    // a broken file is not scanned to its end); the budget then says so.
    static std::unique_ptr<PdfDocument> open(const QString &path, ReadBudget *budget = nullptr);

    Poppler::Document &document() const { return *m_document; }
    int pageCount() const;
    bool isLocked() const;
    // The text of one page (0-based); empty for a page that cannot be read.
    QString pageText(int index) const;

private:
    PdfDocument() = default;

    ContentFile m_file;
    std::unique_ptr<QFile> m_device;
    std::unique_ptr<Poppler::Document> m_document;
};

} // namespace folby
