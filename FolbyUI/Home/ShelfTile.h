#pragma once

#include "FolbyCore/FileCategory.h"
#include "FolbyCore/FileItem.h"
#include "FolbyStore/CategoryStat.h"
#include "FolbyUI/Kit/CardButton.h"

#include <QList>

#include <optional>

namespace folby {

class AppModel;
class SampleStack;
class ThemedLabel;

// One library shelf: a card tinted by its category with a fanned stack of up to three
// sample files, the category's tile, title and "<count> · <bytes>". A click opens
// the category.
class ShelfTile : public CardButton
{
    Q_OBJECT
public:
    ShelfTile(AppModel &model, FileCategory category, std::optional<CategoryStat> stat,
        QList<FileItem> samples, QWidget *parent = nullptr);
    FileCategory category() const { return m_category; }
    QString figures() const;
    // New figures and samples for the same shelf, shown in place.
    void setContent(const std::optional<CategoryStat> &stat, const QList<FileItem> &samples);

private:
    FileCategory m_category;
    std::optional<CategoryStat> m_stat;
    SampleStack *m_stack = nullptr;
    ThemedLabel *m_figures = nullptr;
};

} // namespace folby
