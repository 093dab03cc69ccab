#pragma once

#include "FolbyUI/Model/AppModel.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ui/SeededModel.h"

#include <QStringList>
#include <QTest>

namespace folby::test {

// The app model on a scratch library of files the test names (each `bytes` long, written
// and indexed before the model starts), with the model's timers short: for the tests
// that use the window as a person does.
struct BrowsingModel : SeededModel
{
    explicit BrowsingModel(const QStringList &names = {}, qsizetype bytes = 500)
    {
        for (const QString &name : names)
            scratch.write(name, QByteArray(bytes, 'x'));
        if (!names.isEmpty())
            scratch.indexHome();
        start();
        ModelTimings t;
        t.refreshMs = 20;
        t.contentSearchDelayMs = 10;
        t.toastMs = 60'000;
        model->setTimings(t);
    }

    // Opens a destination and waits until its list is loaded, with `count` files when
    // one is given.
    [[nodiscard]] bool go(const SidebarItem &item, qsizetype count = -1)
    {
        model->setSelection(item);
        return QTest::qWaitFor(
            [&] {
                return !model->isLoadingFiles() && (count < 0 || model->files().size() == count);
            },
            10000);
    }
};

// `count` notes of 1,000 bytes as the index lists them, "Note 01.txt" onwards in
// /home/u, added now, with ids from 1.
inline FileList listedNotes(int count)
{
    FileList files;
    for (int i = 0; i < count; ++i) {
        FileItem f = listedFile(
            i + 1, QStringLiteral("/home/u/Note %1.txt").arg(i + 1, 2, 10, QLatin1Char('0')), 1000);
        f.category = FileCategory::documents;
        f.addedAt = QDateTime::currentDateTimeUtc();
        files << f;
    }
    return files;
}

} // namespace folby::test
