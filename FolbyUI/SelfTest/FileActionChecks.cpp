#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyEngine/Engine.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/SelfTestProbes.h"

#include <QDir>

namespace folby::SelfTestSections {

namespace P = SelfTestProbes;

namespace {

std::optional<qint64> toastBatch(const AppModel &model)
{
    return model.toast() ? model.toast()->batchID : std::nullopt;
}

} // namespace

void renameAndUndo(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Rename and undo"));
    const QString old = c.home + QStringLiteral("/Documents/Work/Roadmap.txt");
    const auto file = P::indexed(*c.engine, old);
    if (!file) {
        SelfTest::check(false, QStringLiteral("fixture has Roadmap.txt"));
        return;
    }
    c.model->rename(*file, QStringLiteral("Roadmap 2026.txt"));
    const QString renamed = c.home + QStringLiteral("/Documents/Work/Roadmap 2026.txt");
    SelfTest::check(SelfTest::waitUntil(3, [&] { return P::exists(renamed); }),
        QStringLiteral("rename moves the file"));
    // The toast of the rename carries its batch; undo the newest action once it has one.
    SelfTest::waitUntil(3, [&] { return toastBatch(*c.model).has_value(); });
    c.model->undoLatest();
    SelfTest::check(SelfTest::waitUntil(3, [&] { return P::exists(old); }),
        QStringLiteral("undo puts the old name back"));
}

void trashAndUndo(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Move to Trash and Undo"));
    const QString path = c.home + QStringLiteral("/Downloads/members-export.csv");
    const auto file = P::indexed(*c.engine, path);
    if (!file) {
        SelfTest::check(false, QStringLiteral("fixture has members-export.csv"));
        return;
    }
    c.model->trash({ *file }, QStringLiteral("Self-test"));
    SelfTest::check(SelfTest::waitUntil(3, [&] { return !P::exists(path); }),
        QStringLiteral("file leaves its folder"));
    SelfTest::check(SelfTest::waitUntil(3, [&] { return toastBatch(*c.model).has_value(); }),
        QStringLiteral("Undo toast appears"));
    if (const auto batch = toastBatch(*c.model))
        c.model->undo(*batch);
    SelfTest::check(SelfTest::waitUntil(3, [&] { return P::exists(path); }),
        QStringLiteral("Undo puts it back"));
}

void cleanUp(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Clean Up"));
    AppModel &model = *c.model;
    model.setSelection(SidebarItem::cleanup);
    model.scanCleanup();
    const bool cards = SelfTest::waitUntil(15, [&] {
        return !model.isScanningCleanup() && !model.cleanupCards().isEmpty();
    });
    SelfTest::check(cards, QStringLiteral("cards appear (%1)").arg(model.cleanupCards().size()));
    for (CleanupKind kind : CleanupKind::allCases()) {
        SelfTest::check(true,
            QStringLiteral("%1: %2 items").arg(kind.title()).arg(P::cleanupFiles(*c.engine, kind).size()));
    }
    model.setSelection(SidebarItem::forCleanupKind(CleanupKind::forgottenDownloads));
    const QList<FileItem> forgotten = P::cleanupFiles(*c.engine, CleanupKind::forgottenDownloads);
    SelfTest::check(!forgotten.isEmpty(), QStringLiteral("forgotten downloads review lists files"));
    if (forgotten.isEmpty())
        return;
    const FileItem file = forgotten.first();
    const qsizetype batchesBefore = model.batches().size();
    model.trash({ file }, QStringLiteral("Forgotten downloads: self-test"));
    SelfTest::check(SelfTest::waitUntil(3, [&] { return !P::exists(file.path); }),
        QStringLiteral("review \u2192 Move to Trash"));
    model.setSelection(SidebarItem::history);
    // The history is reloaded after the action: wait for the new batch to be listed.
    SelfTest::waitUntil(3, [&] { return model.batches().size() > batchesBefore; });
    if (model.batches().isEmpty())
        return;
    const ActionBatch &batch = model.batches().first();
    QSet<qint64> ids;
    for (const ActionItem &item : P::items(*c.engine, batch.id))
        ids << item.id;
    model.putBack(batch.id, ids);
    SelfTest::check(SelfTest::waitUntil(3, [&] { return P::exists(file.path); }),
        QStringLiteral("History \u2192 Put Back restores it"));
}

} // namespace folby::SelfTestSections
