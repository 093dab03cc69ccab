#pragma once

#include "FolbyUI/Model/DetailScreenWidget.h"

class QVBoxLayout;

namespace folby {

class AppModel;

// The Downloaded From screen: every download source the index knows as a card with its
// monogram, name, count and bytes (each leading to its files), then a card for the
// files downloaded but never opened; or an empty state when nothing has a source.
class SourcesView : public DetailScreenWidget
{
    Q_OBJECT
public:
    explicit SourcesView(AppModel &model, QWidget *parent = nullptr);

private:
    void refresh();

    AppModel &m_model;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
};

} // namespace folby
