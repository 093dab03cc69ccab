/*
 * Fills a screen with one file grid and keeps it in step with the model. Every connected signal
 * ends in the same slot, which reads the whole state again, so the order in which signals arrive
 * does not matter.
 */
#include "FolbyUI/FileGrid/FileGridScreen.h"

#include "FolbyUI/FileGrid/FileGrid.h"
#include "FolbyUI/Model/AppModel.h"

#include <QVBoxLayout>

namespace folby {

FileGridScreen::FileGridScreen(AppModel &model, QWidget *parent)
    : DetailScreenWidget(parent)
    , m_model(model)
    , m_grid(new FileGrid(model, this))
{
    setObjectName(QStringLiteral("fileGridScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    connect(&model, &AppModel::filesChanged, this, &FileGridScreen::sync);
    connect(&model, &AppModel::groupByDateChanged, this, &FileGridScreen::sync);
    connect(&model, &AppModel::selectionChanged, this, &FileGridScreen::sync);
    connect(&model, &AppModel::searchSpecChanged, this, &FileGridScreen::sync);
    connect(&model, &AppModel::sortOverrideChanged, this, &FileGridScreen::sync);
    // The signals tell of later changes, so the first content is handed over here.
    sync();
}

void FileGridScreen::sync()
{
    const ResultSort sort = m_model.effectiveSort();
    const bool bySize = sort == ResultSort::largest || sort == ResultSort::smallest;
    m_grid->setContent(m_model.files(), m_model.showsDateSections(),
        bySize ? CellDetail::size : CellDetail::standard);
}

} // namespace folby
