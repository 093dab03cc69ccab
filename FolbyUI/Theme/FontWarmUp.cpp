#include "FolbyUI/Theme/FontWarmUp.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <atomic>

namespace folby {

QString FontWarmUp::installedSample()
{
    // A script no installed font writes has nothing to find; asking for it anyway makes
    // the font system shape it with a font that lacks it, and say so for each.
    struct Word
    {
        QFontDatabase::WritingSystem system;
        const char16_t *text;
    };
    static const Word words[] = {
        { QFontDatabase::SimplifiedChinese, u"日本語" },
        { QFontDatabase::Japanese, u"ひらがな カタカナ" },
        { QFontDatabase::Korean, u"한국어" },
        { QFontDatabase::Cyrillic, u"Привет" },
        { QFontDatabase::Greek, u"Ελλάδα" },
        { QFontDatabase::Arabic, u"مرحبا" },
        { QFontDatabase::Hebrew, u"שלום" },
        { QFontDatabase::Thai, u"สวัสดี" },
        { QFontDatabase::Devanagari, u"नमस्ते" },
    };
    QStringList shown;
    for (const Word &word : words) {
        if (!QFontDatabase::families(word.system).isEmpty())
            shown << QString::fromUtf16(word.text);
    }
    return shown.join(u' ');
}

QThread *FontWarmUp::start(const QList<QFont> &fonts, QObject *owner)
{
    static std::atomic_bool started = false;
    if (started.exchange(true))
        return nullptr;
    QThread *thread = QThread::create([fonts] {
        // Drawing the text into a small image makes the font system choose and load
        // the fallback fonts; what it finds is kept for every thread.
        const QString text = installedSample();
        if (text.isEmpty())
            return;
        QImage image(64, 32, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        for (const QFont &font : fonts) {
            painter.setFont(font);
            painter.drawText(0, 24, text);
        }
    });
    thread->setObjectName(QStringLiteral("font warm-up"));
    thread->setParent(owner);
    thread->start(QThread::LowPriority);
    return thread;
}

} // namespace folby
