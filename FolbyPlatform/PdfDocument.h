#pragma once

#include "FolbyPlatform/ContentFile.h"

#include <QFile>
#include <QString>

#include <memory>

namespace Poppler {
class Document;
}

namespace folby {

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
    // (password-protected) document is returned too: see isLocked().
    static std::unique_ptr<PdfDocument> open(const QString &path);

    Poppler::Document &document() const { return *m_document; }
    int pageCount() const;
    bool isLocked() const;
    // The text of one page (0-based); empty for a page that cannot be read.
    QString pageText(int index) const;

private:
    PdfDocument() = default;

    ContentFile m_file;
    QFile m_device;
    std::unique_ptr<Poppler::Document> m_document;
};

} // namespace folby
