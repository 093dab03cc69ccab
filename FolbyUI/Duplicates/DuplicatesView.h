#pragma once

#include "FolbyEngine/DuplicateGroup.h"
#include "FolbyUI/Model/DetailScreenWidget.h"

#include <QList>

class QVBoxLayout;

namespace folby {

class AppModel;
class DuplicateGroupCard;
class GlyphButton;
class SegmentedControl;
class TextRuns;
class ThemedLabel;
class BigBytes;

// The Duplicates screen: a header, a dark summary of what can be freed with Scan Again
// and Trash All Extras (after a confirmation), the switch between exact copies and
// look-alike photos, then the group cards, a scanning line or an empty state, and the
// safety note. Groups, keepers and scans are the model's.
class DuplicatesView : public DetailScreenWidget
{
    Q_OBJECT
public:
    explicit DuplicatesView(AppModel &model, QWidget *parent = nullptr);

    int mode() const;
    void setMode(int mode);
    QList<DuplicateGroup> groups() const;
    bool isScanning() const;
    QList<DuplicateGroupCard *> cards() const;

    void scanAgain();
    // Asks, then moves every group's extras as one batch.
    void trashAllExtras();

private:
    void scheduleRefresh();
    void refresh();

    AppModel &m_model;
    SegmentedControl *m_modeSwitch;
    QWidget *m_freeRow;
    BigBytes *m_freeBytes;
    ThemedLabel *m_headline;
    ThemedLabel *m_summary;
    GlyphButton *m_scan;
    GlyphButton *m_trashAll;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    bool m_refreshPending = false;
};

} // namespace folby
