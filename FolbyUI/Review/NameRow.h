#pragma once

#include "FolbyUI/Review/TickedRow.h"

#include <functional>

class QLineEdit;

namespace folby {

// One file of the auto-name review: its tick, its picture (a click previews it), its
// current name struck through, the new name in a field the user may edit, and the day
// it was added. The tick and the typed name go to the closures the screen hands in.
class NameRow : public TickedRow
{
    Q_OBJECT
public:
    NameRow(AppModel &model, const FileItem &item, const QString &name, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }

    std::function<void(const QString &)> onName;

private:
    QLineEdit *m_field;
};

} // namespace folby
