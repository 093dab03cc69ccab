#pragma once

#include <QObject>

#include <functional>

namespace folby {

class AppModel;

// Runs `reload` on the context each time the newest action batch is another one or files
// of a batch were put back, not on every change of the history list: a review list
// reloads once per recorded action or undo.
void onNewBatch(AppModel &model, QObject *context, std::function<void()> reload);

} // namespace folby
