#pragma once

#include "FolbyUI/Model/SearchSuggestion.h"
#include "FolbyUI/Theme/ThemeColor.h"

#include <QAbstractButton>

namespace folby {

class AppModel;
class HoverLift;

// One ready-made query of the search home: a coloured tile, the title, the query in
// curly quotes and the number of files it found, on a card that lifts under the
// pointer. A click runs the query.
class SuggestionCard : public QAbstractButton
{
    Q_OBJECT
public:
    SuggestionCard(AppModel &model, SearchSuggestion suggestion, QWidget *parent = nullptr);

    const SearchSuggestion &suggestion() const { return m_suggestion; }

    // "sensitive" → the warning colour; a category's raw value → its colour; else the
    // accent.
    static ThemeColor tintFor(const QString &colorKey);
    // The title, ", ", the count as a plain number and " results".
    static QString accessibleNameFor(const SearchSuggestion &suggestion);

    QSize sizeHint() const override { return QSize(300, 62 + 2 * margin); }
    QSize minimumSizeHint() const override { return QSize(10, 62 + 2 * margin); }

    // Room around the card for its shadow and lift.
    static constexpr int margin = 4;

    // The title's font for `width` of room: 13.5, else a size or two smaller that holds
    // it whole, else 13.5 (and the title is cut).
    static QFont titleFontFor(const QString &title, qreal width);
    // The title as last painted (ending in "…" when even the smallest size cuts it).
    QString shownTitle() const { return m_shownTitle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppModel &m_model;
    SearchSuggestion m_suggestion;
    HoverLift *m_lift;
    QString m_shownTitle;
};

} // namespace folby
