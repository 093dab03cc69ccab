#pragma once

#include "FolbyUI/Kit/CardBackground.h"

class QVBoxLayout;

namespace folby {

class AppModel;

// The "Clean up" card of the home dashboard: the five largest clean-up suggestions,
// each a row leading to its review (duplicates to the duplicates screen), or one
// line while there is none; "See all" opens the Clean Up screen.
class CleanupListCard : public CardBackground
{
    Q_OBJECT
public:
    explicit CleanupListCard(AppModel &model, QWidget *parent = nullptr);

private:
    void refresh();

    AppModel &m_model;
    QWidget *m_body = nullptr;
};

} // namespace folby
