#pragma once

#include "FolbyCore/FileItem.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;

namespace folby {

class AppModel;

// One file of the auto-name review: its tick, its picture (a click previews it), its
// current name struck through, the new name in a field the user may edit, and the day
// it was added. The tick and the typed name go to the closures the screen hands in.
class NameRow : public QWidget
{
    Q_OBJECT
public:
    NameRow(AppModel &model, const FileItem &item, const QString &name, QWidget *parent = nullptr);

    const FileItem &item() const { return m_item; }
    void setChecked(bool on);
    QCheckBox *tick() const { return m_tick; }
    QLineEdit *field() const { return m_field; }

    std::function<void(bool)> onChecked;
    std::function<void(const QString &)> onName;

private:
    FileItem m_item;
    QCheckBox *m_tick;
    QLineEdit *m_field;
};

} // namespace folby
