#include "FolbyUI/Theme/FontWarmUp.h"

#include <QImage>
#include <QPainter>
#include <QThread>

#include <atomic>

namespace folby {

QString FontWarmUp::sample()
{
    // Han, kana, Hangul, Cyrillic, Greek, Arabic, Hebrew, Thai and Devanagari.
    return QStringLiteral("日本語 ひらがな カタカナ 한국어 Привет Ελλάδα مرحبا שלום สวัสดี नमस्ते");
}

QThread *FontWarmUp::start(const QList<QFont> &fonts, QObject *owner)
{
    static std::atomic_bool started = false;
    if (started.exchange(true))
        return nullptr;
    QThread *thread = QThread::create([fonts] {
        // Drawing the text into a small image makes the font system choose and load
        // the fallback fonts; what it finds is kept for every thread.
        QImage image(64, 32, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        for (const QFont &font : fonts) {
            painter.setFont(font);
            painter.drawText(0, 24, sample());
        }
    });
    thread->setObjectName(QStringLiteral("font warm-up"));
    thread->setParent(owner);
    thread->start(QThread::LowPriority);
    return thread;
}

} // namespace folby
