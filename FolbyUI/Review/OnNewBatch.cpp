/*
 * Filters the model's batch signal by comparing the first batch's id with the one seen last. That
 * id is kept inside the connected closure, so each call to onNewBatch tracks changes
 * independently.
 */
#include "FolbyUI/Review/OnNewBatch.h"

#include "FolbyUI/Model/AppModel.h"

#include <optional>

namespace folby {

namespace {

std::optional<qint64> newestBatch(const AppModel &model)
{
    if (model.batches().isEmpty())
        return std::nullopt;
    return model.batches().first().id;
}

} // namespace

void onNewBatch(AppModel &model, QObject *context, std::function<void()> reload)
{
    QObject::connect(&model, &AppModel::batchesChanged, context,
        [&model, newest = newestBatch(model), reload = std::move(reload)]() mutable {
            const std::optional<qint64> now = newestBatch(model);
            if (now == newest)
                return;
            // Stored before reload runs, so a signal raised during the reload compares with the
            // current id. Going from no batches to a first one, or back to none, also counts as a
            // change.
            newest = now;
            reload();
        });
}

} // namespace folby
