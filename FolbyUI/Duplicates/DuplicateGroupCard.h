#pragma once

#include "FolbyEngine/DuplicateGroup.h"
#include "FolbyUI/Kit/CardBackground.h"

#include <QList>

namespace folby {

class AppModel;
class DuplicateTile;
class GlyphButton;

// One group of duplicates: the kept copy's name, "<n> identical copies · <bytes> can
// be freed" (or similar photos), "Keep 1, Trash <n>" that moves the extras at once,
// and a strip of its copies where a click changes the keeper.
class DuplicateGroupCard : public CardBackground
{
    Q_OBJECT
public:
    DuplicateGroupCard(AppModel &model, DuplicateGroup group, QWidget *parent = nullptr);
    const DuplicateGroup &group() const { return m_group; }
    QList<DuplicateTile *> tiles() const;

    void trashExtras();
    void choose(const FileItem &file);

private:
    AppModel &m_model;
    DuplicateGroup m_group;
    GlyphButton *m_trash;
    QWidget *m_strip;
};

} // namespace folby
