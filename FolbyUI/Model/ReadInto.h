#pragma once

#include "FolbyCore/Logging.h"
#include "FolbyUI/Kit/FutureResult.h"

#include <QFuture>
#include <QObject>

#include <exception>
#include <utility>

namespace folby {

// Continues a read of the index on the context's thread: `apply` gets the result, or
// an empty value when the read failed (logged once with what was being read). Nothing
// runs once the context is gone or when the read was cancelled.
template <typename T, typename Apply>
void readInto(QFuture<T> future, QObject *context, const char *what, Apply apply)
{
    whenFinished(context, future, [apply, what](const QFuture<T> &done) mutable {
        if (!done.isCanceled() && done.resultCount() > 0) {
            apply(done.result());
            return;
        }
        rethrowInto(done, [&](const std::exception &e) {
            qCWarning(lcUi) << what << "failed:" << e.what();
            apply(T());
        });
    });
}

} // namespace folby
