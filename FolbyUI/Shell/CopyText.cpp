/*
 * Copies the recognised text of the chosen files to the clipboard and reports the result in a
 * toast. The database is read on a pool thread, and the continuation runs in the model's thread,
 * where the clipboard and the toast are used.
 */
#include "FolbyUI/Shell/CopyText.h"

#include "FolbyCore/Error.h"
#include "FolbyCore/Logging.h"
#include "FolbyEngine/Engine.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/Toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent>

namespace folby {

QString CopyText::detail(qint64 words, qint64 files)
{
    return QString::number(words) + QStringLiteral(" words from ") + itemCountPhrase(files);
}

qint64 CopyText::wordCount(const QString &text)
{
    // Skipping empty parts keeps spaces at either end from counting: " one  two " gives 2.
    static const QRegularExpression space(QStringLiteral("\\s+"),
        QRegularExpression::UseUnicodePropertiesOption);
    return text.split(space, Qt::SkipEmptyParts).size();
}

void CopyText::run(const FileList &files, AppModel &model)
{
    QList<qint64> ids;
    for (const FileItem &f : files)
        if (f.id)
            ids << *f.id;
    FolbyDatabase *db = &model.engine().db();
    QPointer<AppModel> guard(&model);
    QtConcurrent::run(QThreadPool::globalInstance(), [db, ids] {
        QStringList texts;
        for (const qint64 id : ids) {
            // Caught for each file, so one failed read is logged and the others are still copied.
            try {
                const std::optional<QString> text = db->ocrText(id);
                if (text && !text->isEmpty())
                    texts << *text;
            } catch (const Error &e) {
                qCWarning(lcUi) << "copy text: reading the text of file" << id << "failed:" << e.message();
            }
        }
        return texts;
    }).then(&model, [guard](const QStringList &texts) {
        if (!guard)
            return;
        if (texts.isEmpty()) {
            guard->showToast(Toast::info(QStringLiteral("No text found"),
                QStringLiteral("Folby hasn\u2019t found any words in this yet.")));
            return;
        }
        const QString joined = texts.join(QStringLiteral("\n\n"));
        QGuiApplication::clipboard()->setText(joined);
        // The count is of files that gave text: with three chosen and one empty, it is 2.
        guard->showToast(Toast::info(QStringLiteral("Copied text"), detail(wordCount(joined), texts.size())));
    });
}

} // namespace folby
