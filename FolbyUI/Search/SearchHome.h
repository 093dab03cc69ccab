#pragma once

#include "FolbyUI/Model/DetailScreenWidget.h"

class QAbstractButton;
class QGridLayout;
class QScrollArea;
class QVBoxLayout;

namespace folby {

class AppModel;
class SuggestionCard;

// What search mode shows before anything is typed: "What are you looking for?", ready
// queries that currently find files (two columns of cards), browse chips for common
// kinds of file, and the recent searches. Each runs its query through the model; Done
// (or Escape while the field does not hold the focus) leaves search mode.
class SearchHome : public DetailScreenWidget
{
    Q_OBJECT
public:
    explicit SearchHome(AppModel &model, QWidget *parent = nullptr);

    struct Chip
    {
        QString label;
        QString query;
        QString symbol;
    };
    static const QList<Chip> &chips();

    QAbstractButton *doneButton() const { return m_done; }
    QList<SuggestionCard *> cards() const;
    QList<QAbstractButton *> chipButtons() const;
    // The recent-search rows and their remove buttons, in list order.
    QList<QAbstractButton *> recentRows() const;
    QList<QAbstractButton *> recentRemoveButtons() const;
    QWidget *suggestionsSection() const { return m_suggestions; }
    QWidget *recentSection() const { return m_recent; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The grid position of each card (row, column), for tests.
    QList<QPair<int, int>> cardCells() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildSuggestions();
    void rebuildRecent();

    AppModel &m_model;
    QScrollArea *m_scroll;
    QAbstractButton *m_done;
    QWidget *m_suggestions;
    QGridLayout *m_grid;
    QWidget *m_browse;
    QWidget *m_recent;
    QVBoxLayout *m_recentRows;
};

} // namespace folby
