#pragma once

#include "FolbyUI/Model/Toast.h"

#include <QTimer>
#include <QUuid>

namespace folby {

class AppModel;

// The one toast slot: a new toast replaces the shown one and restarts the dismissal
// timer; the timer dismisses only the toast it was started for.
class ToastCenter
{
public:
    explicit ToastCenter(AppModel &model);

    void showToast(const Toast &toast);
    void dismissToast(const QUuid &id);

private:
    AppModel &m_model;
    QTimer m_timer;
    QUuid m_timedID;
};

} // namespace folby
