#pragma once

#include "FolbyUI/Library/SelectionBarRules.h"
#include "FolbyUI/Model/ModelTypes.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace folby {

class AppModel;
class BarButton;
class ThemedLabel;

// The floating bar of the selected files: their count, then Quick Look, Open, Share,
// Copy Text, Rename, Auto-name, Move to…, Zip, Show in Files and Move to Trash (the
// conditional ones only when they apply), and a button that clears the selection.
// Empty (and hidden by its host) while nothing listed is selected. It is built from the
// model's summary of the selection, never from the records: the actions ask the model
// for them when clicked.
class SelectionBar : public QWidget
{
    Q_OBJECT
public:
    explicit SelectionBar(AppModel &model, QWidget *parent = nullptr);

    // Whether the bar has something to show (a listed file is selected).
    bool hasSelection() const { return !m_summary.isEmpty(); }
    BarButton *button(const QString &name) const;
    // The action buttons shown, in order (without the clear button).
    QStringList buttonNames() const;
    QString countText() const;

    // Room around the capsule for its shadow.
    static constexpr int shadowMargin = 14;

signals:
    // The selection turned from empty to non-empty or back.
    void presenceChanged(bool present);
    // The buttons or the count changed, and with them the bar's size.
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void run(const QString &name);
    void act(const QString &name, const FileList &files);

    AppModel &m_model;
    QHBoxLayout *m_row;
    ThemedLabel *m_count;
    // What the bar was built for: the model's summary of the selection (no records).
    SelectionSummary m_summary;
    QList<SelectionBarRules::Button> m_entries;
    QList<QWidget *> m_dynamic;
};

} // namespace folby
