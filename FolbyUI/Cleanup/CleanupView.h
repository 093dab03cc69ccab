#pragma once

#include "FolbyUI/Model/DetailScreenWidget.h"

class QVBoxLayout;

namespace folby {

class AdaptiveGrid;
class AppModel;
class GlyphButton;
class ThemedLabel;

// The Clean Up screen: what could be freed, Scan Again, one card per clean-up kind
// with files (largest first) or an empty state, and the safety note. It reads the
// model's suggestions and follows them; its only call is the model's clean-up scan.
class CleanupView : public DetailScreenWidget
{
    Q_OBJECT
public:
    explicit CleanupView(AppModel &model, QWidget *parent = nullptr);

    // "Nothing to clean right now" for 0 bytes or less, else "You could free up to …".
    static QString subtitleFor(qint64 reclaimableBytes);
    struct EmptyTexts
    {
        QString symbol;
        QString title;
        QString message;
    };
    static EmptyTexts emptyTextsFor(bool scanning);

    // How many times the cards (or the empty state) have been built (for tests).
    int builds() const { return m_builds; }

private:
    // A scan ends with its cards, their samples and the end of scanning announced one
    // after another: the screen is brought up to date once, after the last of them.
    void scheduleRefresh();
    void refresh();

    AppModel &m_model;
    ThemedLabel *m_subtitle;
    GlyphButton *m_scan;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column;
    bool m_refreshPending = false;
    int m_builds = 0;
};

} // namespace folby
