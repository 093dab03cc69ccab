#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace folby {

// The page a review screen shows when its list is empty: one empty state, made again
// only when its title changes, so a screen that syncs often does not rebuild it.
class ReviewEmptyPage : public QWidget
{
    Q_OBJECT
public:
    explicit ReviewEmptyPage(QWidget *parent = nullptr);

    void setState(const QString &symbol, const QString &title, const QString &message);

private:
    QVBoxLayout *m_layout;
    QWidget *m_state = nullptr;
    QString m_title;
};

} // namespace folby
