/*
 * Carries out the file commands that several views offer: reveal, open, open with, copy and share.
 * What starts another program goes through a table of functions, filled with the system's own on
 * first use and replaceable through setDesktop; the clipboard is used directly. Most commands
 * finish within the call, but copyText waits for a read of the index and reports by toast, and the
 * share menu acts later, on its own copy of the file list.
 */
#include "FolbyUI/Model/SharedFileActions.h"

#include "FolbyCore/Error.h"
#include "FolbyCore/Logging.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Desktop/FileOpener.h"
#include "FolbyUI/Desktop/ShowInFiles.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/Toast.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace folby {

namespace {

// One table for the whole process. It is returned by reference, so what setDesktop assigns is used
// by the actions that follow.
SharedFileActions::Desktop &desktop()
{
    static SharedFileActions::Desktop d = SharedFileActions::systemDesktop();
    return d;
}

QList<QUrl> urlsOf(const FileList &files)
{
    QList<QUrl> urls;
    urls.reserve(files.size());
    for (const FileItem &f : files)
        urls << QUrl::fromLocalFile(f.path);
    return urls;
}

} // namespace

SharedFileActions::Desktop SharedFileActions::systemDesktop()
{
    Desktop d;
    d.open = [](const QUrl &url) { FileOpener::open(url); };
    d.reveal = [](const QList<QUrl> &urls) {
        QStringList paths;
        for (const QUrl &u : urls)
            paths << u.toLocalFile();
        ShowInFiles::reveal(paths);
    };
    d.launch = [](const QString &program, const QStringList &arguments) {
        // The program runs on independently of this one. A failed start is only logged; the user
        // gets no message.
        if (!QProcess::startDetached(program, arguments))
            qCWarning(lcUi) << "could not start" << program;
    };
    // The task may run after this call has returned, so it takes copies of the app and the files.
    d.openWith = [](const DesktopApp &app, const QList<QUrl> &files) {
        // Starting a program finds it on the PATH and may read its entry again.
        ThreadPools::runUserInitiated([app, files] {
            QString error;
            if (!DesktopApp::launch(app, files, &error))
                qCWarning(lcUi) << "open with: could not start" << app.id << error;
        });
    };
    return d;
}

void SharedFileActions::setDesktop(const Desktop &d) { desktop() = d; }

void SharedFileActions::revealInFiles(const FileList &files)
{
    if (!files.isEmpty())
        desktop().reveal(urlsOf(files));
}

void SharedFileActions::copyText(const FileList &files, AppModel &model)
{
    QList<qint64> ids;
    // Texts are looked up by id, so a file without one is passed over.
    for (const FileItem &f : files)
        if (f.id)
            ids << *f.id;
    QPointer<AppModel> guard(&model);
    using Texts = QList<std::pair<qint64, QString>>;
    // The ids are captured by value because the read may outlast this call.
    const QFuture<Texts> read = model.engine().library().read<Texts>(
        [ids](const FolbyDatabase &db) { return db.ocrTexts(ids, maxCopiedChars); });
    whenFinished(&model, read, [guard](const QFuture<Texts> &done) {
        // A read that failed finds no text, and says so; one cancelled says nothing.
        const bool failed = rethrowInto(done, [](const std::exception &e) {
            qCWarning(lcUi) << "copy text: reading the texts failed:" << e.what();
        });
        if (!guard || (!failed && (done.isCanceled() || done.resultCount() == 0)))
            return;
        // Asking a failed future for its result would throw again, so a failed read stands in as
        // an empty list and ends in the "No text found" message.
        const Texts found = failed ? Texts() : done.result();
        QStringList texts;
        // Empty texts are left out, so they add no blank paragraphs and are not counted: three
        // files of which one has no text are reported as two.
        for (const auto &[id, text] : found)
            if (!text.isEmpty())
                texts << text;
        if (texts.isEmpty()) {
            guard->showToast(Toast::info(QStringLiteral("No text found"),
                QStringLiteral("Folby hasn't found any words in this yet.")));
            return;
        }
        QGuiApplication::clipboard()->setText(texts.join(QStringLiteral("\n\n")));
        // Joined with a space so that the last word of one text and the first of the next stay
        // apart: "a b" and "c" count as three words.
        const qsizetype count = words(texts.join(u' ')).size();
        guard->showToast(Toast::info(QStringLiteral("Copied text"),
            QLocale().toString(qint64(count)) + QStringLiteral(" words from ")
                + itemCountPhrase(texts.size())));
    });
}

void SharedFileActions::openFiles(const FileList &files)
{
    // Files beyond maxOpened are skipped without a message, which keeps a large selection from
    // opening a flood of windows.
    for (qsizetype i = 0; i < files.size() && i < maxOpened; ++i)
        desktop().open(QUrl::fromLocalFile(files.at(i).path));
}

QFuture<QList<DesktopApp>> SharedFileActions::applicationsToOpen(const QString &path)
{
    return DesktopApp::forFile(path, maxApplications);
}

void SharedFileActions::openWith(const FileList &files, const DesktopApp &app)
{
    if (!files.isEmpty())
        desktop().openWith(app, urlsOf(files));
}

// The caller owns the returned object until it hands it on, as copyFiles does to the clipboard.
QMimeData *SharedFileActions::fileMimeData(const FileList &files)
{
    const QList<QUrl> urls = urlsOf(files);
    auto *data = new QMimeData;
    data->setUrls(urls);
    QByteArray copied("copy");
    for (const QUrl &u : urls)
        copied += '\n' + u.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    return data;
}

void SharedFileActions::copyFiles(const FileList &files)
{
    QGuiApplication::clipboard()->setMimeData(fileMimeData(files));
}

void SharedFileActions::copyPaths(const FileList &files)
{
    QStringList paths;
    for (const FileItem &f : files)
        paths << f.path;
    QGuiApplication::clipboard()->setText(paths.join(u'\n'));
}

void SharedFileActions::share(const FileList &files, QWidget *parent, const QPoint &globalPos)
{
    if (files.isEmpty())
        return;
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("shareMenu"));
    menu->setAccessibleName(QStringLiteral("Share"));
    // popup() returns at once, so the menu must outlive this call; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor ink = Theme::color(Theme::text, parent);
    const QString mailer = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    // Email is offered only where xdg-email is found on the PATH.
    if (!mailer.isEmpty()) {
        QAction *mail = menu->addAction(
            Symbols::icon(QStringLiteral("envelope"), ink), QStringLiteral("Email"));
        mail->setObjectName(QStringLiteral("share.email"));
        QObject::connect(mail, &QAction::triggered, menu, [files, mailer] {
            QStringList args;
            // Each path is an argument of its own and no shell is involved, so spaces in names
            // need no quoting. Two files give four arguments: --attach, first path, --attach,
            // second path.
            for (const FileItem &f : files)
                args << QStringLiteral("--attach") << f.path;
            desktop().launch(mailer, args);
        });
    }
    QAction *copy
        = menu->addAction(Symbols::icon(QStringLiteral("doc.on.doc"), ink), QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("share.copy"));
    QObject::connect(copy, &QAction::triggered, menu, [files] { copyFiles(files); });
    QAction *copyPath
        = menu->addAction(Symbols::icon(QStringLiteral("link"), ink), QStringLiteral("Copy Path"));
    copyPath->setObjectName(QStringLiteral("share.copyPath"));
    // Runs after the last entry is added, so that all of them show their icon even where the
    // platform hides icons in menus.
    for (QAction *entry : menu->actions())
        entry->setIconVisibleInMenu(true);
    QObject::connect(copyPath, &QAction::triggered, menu, [files] { copyPaths(files); });
    menu->popup(globalPos);
}

// Splits at white space only, and a run of it yields no empty pieces. Punctuation stays with its
// word: "one,  two" gives "one," and "two".
QStringList SharedFileActions::words(const QString &text)
{
    QStringList pieces;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Characters above U+FFFF take two UTF-16 units and are tested and copied as one: U+1F600
        // has width 2. A high surrogate at the very end has no partner and is taken alone.
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
            ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
            : text.at(i).unicode();
        const int width = c > 0xFFFF ? 2 : 1;
        if (QChar::isSpace(c)) {
            if (!current.isEmpty())
                pieces << current;
            current.clear();
        } else {
            current += text.mid(i, width);
        }
        // The loop adds one itself, so only the second unit of a pair is skipped here.
        i += width - 1;
    }
    // The last word has no white space after it to close it.
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

} // namespace folby
