#include "FolbyUI/Model/OnNewBatch.h"

#include "FolbyUI/Model/AppModel.h"

#include <optional>

namespace folby {

namespace {

// What the history says about the files: the newest batch, and how many files were
// put back and batches undone (an undo records no new batch, yet brings files back).
struct HistoryMark
{
    std::optional<qint64> newest;
    qint64 restored = 0;
    qint64 undone = 0;
    friend bool operator==(const HistoryMark &, const HistoryMark &) = default;
};

HistoryMark newestBatch(const AppModel &model)
{
    HistoryMark mark;
    if (!model.batches().isEmpty())
        mark.newest = model.batches().first().id;
    for (const ActionBatch &b : model.batches()) {
        mark.restored += b.restoredCount;
        mark.undone += b.undoneAt ? 1 : 0;
    }
    return mark;
}

} // namespace

void onNewBatch(AppModel &model, QObject *context, std::function<void()> reload)
{
    QObject::connect(&model, &AppModel::batchesChanged, context,
        [&model, newest = newestBatch(model), reload = std::move(reload)]() mutable {
            const HistoryMark now = newestBatch(model);
            if (now == newest)
                return;
            newest = now;
            reload();
        });
}

} // namespace folby
