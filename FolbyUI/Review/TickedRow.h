#pragma once

#include "FolbyCore/FileItem.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QHBoxLayout;

namespace folby {

class AppModel;

// What every row of a review list has: a tick, the file's picture (a click previews
// it) and, last, the day the file was added; the row puts its own columns between.
// The tick goes to the closure the list hands in; the list sets it back through
// setChecked without hearing it again.
class TickedRow : public QWidget
{
    Q_OBJECT
public:
    const FileItem &item() const { return m_item; }
    void setChecked(bool on);
    QCheckBox *tick() const { return m_tick; }

    std::function<void(bool)> onChecked;

protected:
    TickedRow(AppModel &model, const FileItem &item, const QString &tickName, QSize thumbSize,
        qreal thumbRadius, QWidget *parent);

    QHBoxLayout *row() const { return m_row; }
    void addDate();

private:
    FileItem m_item;
    QHBoxLayout *m_row;
    QCheckBox *m_tick;
};

} // namespace folby
