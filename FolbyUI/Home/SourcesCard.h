#pragma once

#include "FolbyUI/Kit/CardBackground.h"

namespace folby {

class AppModel;

// The "Downloaded from" card of the home dashboard: the five busiest download sources
// with their counts and bytes, each leading to its files, or a line that says what will
// show here; "See all" opens the Downloaded From screen.
class SourcesCard : public CardBackground
{
    Q_OBJECT
public:
    explicit SourcesCard(AppModel &model, QWidget *parent = nullptr);

private:
    void refresh();

    AppModel &m_model;
    QWidget *m_body = nullptr;
};

} // namespace folby
