#pragma once

#include <QStringList>

namespace folby::bench {

// "folby-bench store": index writes and reads through FolbyDatabase — upserts in chunks
// of 500 (new, unchanged and changed rows), fingerprints, the generic file query, a
// name search and deletes — and the same new rows inserted by the `sqlite3` shell into
// a database of the same schema.
int runStoreBench(const QStringList &args);

} // namespace folby::bench
