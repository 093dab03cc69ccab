#pragma once

#include "FolbyEngine/CleanupCard.h"
#include "FolbyUI/Kit/CardButton.h"

#include <QList>

namespace folby {

class AppModel;
struct FileItem;

// One clean-up suggestion on the Clean Up screen: the kind's tile and a stack of its
// sample files, its title and rule, the bytes it frees and its file count. A click
// opens the kind's review, or the duplicates screen for duplicates.
class CleanupCardView : public CardButton
{
    Q_OBJECT
public:
    CleanupCardView(AppModel &model, CleanupCard card, QWidget *parent = nullptr);
    const CleanupCard &card() const { return m_card; }
    // The card's sample files found among the model's samples, in the card's order.
    static QList<FileItem> samplesOf(
        const CleanupCard &card, const QHash<qint64, FileItem> &samples);
    // "<title>: <bytes>, <count>".
    static QString accessibleNameOf(const CleanupCard &card);

private:
    CleanupCard m_card;
};

} // namespace folby
