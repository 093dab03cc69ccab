#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyEngine/Engine.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/SelfTestProbes.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace folby::SelfTestSections {

namespace P = SelfTestProbes;

void duplicates(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Duplicates"));
    AppModel &model = *c.model;
    model.setSelection(SidebarItem::duplicates);
    model.scanDuplicates();
    const bool found = SelfTest::waitUntil(15, [&] {
        return !model.scanningDuplicates() && !model.exactGroups().isEmpty();
    });
    SelfTest::check(found, QStringLiteral("exact duplicates found (%1 groups)").arg(model.exactGroups().size()));
    if (!model.exactGroups().isEmpty()) {
        const DuplicateGroup group = model.exactGroups().first();
        const auto copy = P::firstNonKeeper(group);
        if (copy && copy->id) {
            model.setKeeper(group.id, *copy->id, false);
            const auto after = P::group(group.id, model.exactGroups());
            SelfTest::check(after && after->keeperID == copy->id,
                QStringLiteral("clicking a copy makes it the keeper"));
        }
    }
    model.scanLookAlikes();
    const bool finished = SelfTest::waitUntil(60, [&] { return !model.scanningLookAlikes(); });
    SelfTest::check(finished,
        QStringLiteral("look-alike scan finishes (%1 groups)").arg(model.lookAlikeGroups().size()));
    const auto &groups = model.lookAlikeGroups();
    SelfTest::check(std::any_of(groups.begin(), groups.end(),
                        [](const DuplicateGroup &g) { return g.files.size() >= 2; }),
        QStringLiteral("burst / HEIC-JPEG pair grouped"));
}

void liveUpdates(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Live updates (inotify)"));
    const QString path = c.home + QStringLiteral("/Downloads/selftest-live-note.txt");
    QSaveFile note(path);
    if (note.open(QIODevice::WriteOnly)) {
        note.write(QByteArrayLiteral("hello from the self-test"));
        note.commit();
    }
    SelfTest::check(SelfTest::waitUntil(8, [&] { return P::indexed(*c.engine, path).has_value(); }),
        QStringLiteral("new file appears in the library"));
    QFile::remove(path);
    SelfTest::check(SelfTest::waitUntil(8, [&] { return !P::indexed(*c.engine, path).has_value(); }),
        QStringLiteral("deleted file leaves the library"));
}

void sensitiveFiles(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Sensitive files"));
    AppModel &model = *c.model;
    const bool flagged = SelfTest::waitUntil(60, [&] { return P::sensitiveCount(*c.engine) >= 5; });
    SelfTest::check(flagged,
        QStringLiteral("sensitive files flagged (%1)").arg(P::sensitiveCount(*c.engine)));
    const QList<SensitiveKind> &all = SensitiveKind::allCases();
    const QList<FileItem> files
        = P::sensitiveFiles(*c.engine, QSet<SensitiveKind>(all.begin(), all.end()));
    QSet<SensitiveKind> found;
    for (const FileItem &file : files) {
        for (SensitiveKind kind : file.sensitive())
            found << kind;
    }
    for (SensitiveKind kind : { SensitiveKind::password, SensitiveKind::privateKey, SensitiveKind::card,
             SensitiveKind::aadhaar, SensitiveKind::pan, SensitiveKind::otp }) {
        SelfTest::check(found.contains(kind), QStringLiteral("detects %1").arg(SensitiveKind(kind).title()));
    }
    SelfTest::check(!P::flagsOrdinaryFiles(files,
                        { QStringLiteral("IMG_2041.jpg"), QStringLiteral("Q3 planning.pdf"),
                            QStringLiteral("Goa sunset.mp4") }),
        QStringLiteral("ordinary files and apps aren't flagged"));

    model.refreshStats();
    model.setSelection(SidebarItem::sensitive);
    SelfTest::check(SelfTest::waitUntil(4, [&] { return model.sensitiveCount() >= 5; }),
        QStringLiteral("Sensitive shows a count in the sidebar (%1)").arg(model.sensitiveCount()));

    if (const auto code = P::firstWith(files, SensitiveKind::otp)) {
        model.markNotSensitive({ *code });
        const auto hidden = [&] {
            const QList<FileItem> left = P::sensitiveFiles(*c.engine, { SensitiveKind::otp });
            return std::none_of(left.begin(), left.end(), [&](const FileItem &f) { return f.id == code->id; });
        };
        // Dismissing is written at once; the wait only covers the write reaching the index.
        SelfTest::waitUntil(3, hidden);
        SelfTest::check(hidden(), QStringLiteral("\u201CNot sensitive\u201D hides it"));
    }

    const auto key = P::firstNamed(files, QStringLiteral("server-key.pem"));
    if (!key) {
        SelfTest::check(false, QStringLiteral("fixture has server-key.pem flagged"));
        return;
    }
    const QString folder = c.home + QStringLiteral("/Private");
    model.move({ *key }, folder);
    SelfTest::check(SelfTest::waitUntil(4, [&] { return P::exists(folder + QStringLiteral("/server-key.pem")); }),
        QStringLiteral("Move to Folder moves it"));
    const auto batch = [&] { return model.toast() ? model.toast()->batchID : std::nullopt; };
    SelfTest::check(SelfTest::waitUntil(3, [&] { return batch().has_value(); }),
        QStringLiteral("move shows Undo"));
    if (const auto id = batch())
        model.undo(*id);
    SelfTest::check(SelfTest::waitUntil(4, [&] { return P::exists(key->path); }),
        QStringLiteral("Undo moves it back"));
}

} // namespace folby::SelfTestSections
