/*
 * Turns a row of the batch listing into an ActionBatch and hashes one over the fields that its
 * equality compares.
 */
#include "FolbyStore/ActionBatch.h"

#include "FolbyCore/RowReader.h"

namespace folby {

ActionBatch ActionBatch::decode(const RowReader &row)
{
    using namespace Qt::StringLiterals;
    ActionBatch batch;
    batch.id = row.requiredInt64("id"_L1);
    batch.kind = row.requiredText("kind"_L1);
    batch.title = row.requiredText("title"_L1);
    batch.source = row.requiredText("source"_L1);
    batch.createdAt = row.requiredDate("created_at"_L1);
    batch.undoneAt = row.optionalDate("undone_at"_L1);
    // A figure without a value counts as 0 instead of failing the row.
    batch.itemCount = row.optionalInt64("n"_L1).value_or(0);
    batch.doneCount = row.optionalInt64("d"_L1).value_or(0);
    batch.restoredCount = row.optionalInt64("r"_L1).value_or(0);
    batch.unmovedCount = row.optionalInt64("u"_L1).value_or(0);
    batch.bytes = row.optionalInt64("bytes"_L1).value_or(0);
    return batch;
}

size_t qHash(const ActionBatch &batch, size_t seed) noexcept
{
    // Dates are hashed as the instant, which is what QDateTime's equality compares. An undo at -1
    // ms would look like no undo, so has_value() is hashed too.
    return qHashMulti(seed, batch.id, batch.kind, batch.title, batch.source,
        batch.createdAt.toMSecsSinceEpoch(),
        batch.undoneAt ? batch.undoneAt->toMSecsSinceEpoch() : qint64(-1),
        batch.undoneAt.has_value(), batch.itemCount, batch.doneCount, batch.restoredCount,
        batch.unmovedCount, batch.bytes);
}

} // namespace folby
