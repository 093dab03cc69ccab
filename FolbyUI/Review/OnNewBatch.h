#pragma once

#include <QObject>

#include <functional>

namespace folby {

class AppModel;

// Runs `reload` on the context each time the newest action batch is another one, not on
// every change of the history list: a review list reloads once per recorded action.
void onNewBatch(AppModel &model, QObject *context, std::function<void()> reload);

} // namespace folby
