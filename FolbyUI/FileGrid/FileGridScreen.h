#pragma once

#include "FolbyUI/Model/DetailScreenWidget.h"

namespace folby {

class AppModel;
class FileGrid;

// The model's current files in the file grid, as the library shows them in grid mode:
// grouped by date while the model shows date sections, sizes in the captions while the
// list is sorted by size.
class FileGridScreen : public DetailScreenWidget
{
    Q_OBJECT
public:
    explicit FileGridScreen(AppModel &model, QWidget *parent = nullptr);

    FileGrid *grid() const { return m_grid; }

private:
    void sync();

    AppModel &m_model;
    FileGrid *m_grid;
};

} // namespace folby
