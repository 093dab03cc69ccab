/*
 * Puts toasts into the model's single slot and takes them out again by id, on request or on
 * timeout.
 */
#include "FolbyUI/Model/ToastCenter.h"

#include "FolbyUI/Model/AppModel.h"

namespace folby {

ToastCenter::ToastCenter(AppModel &model)
    : m_model(model)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_model, [this] { dismissToast(m_timedID); });
}

void ToastCenter::showToast(const Toast &toast)
{
    m_timer.stop();
    m_model.setToast(toast);
    m_timedID = toast.id;
    m_timer.start(m_model.timings().toastMs);
}

void ToastCenter::dismissToast(const QUuid &id)
{
    // An id whose toast was already replaced matches nothing, so the newer toast stays.
    if (m_model.toast() && m_model.toast()->id == id)
        m_model.setToast(std::nullopt);
}

} // namespace folby
