#pragma once

#include "FolbyUI/Library/SelectionBarRules.h"
#include "FolbyUI/Model/ModelTypes.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace folby {

class AppModel;
class BarButton;
class ShadowBackdrop;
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
    // What the count says ("3 selected"), also when the bar shows the number alone.
    QString countText() const;
    // The width the bar may take. When its buttons do not fit, the count keeps its
    // number alone, then the actions that fit least go into the "More" menu.
    void setAvailableWidth(int width);
    // The actions shown in the "More" menu, in order (empty while every one fits).
    QStringList overflowNames() const;

    // Room around the capsule for its shadow. The shadow is drawn by a sibling under the
    // bar, which takes clicks only on its capsule (its mask).
    static constexpr int shadowMargin = 14;

signals:
    // The selection turned from empty to non-empty or back.
    void presenceChanged(bool present);
    // The buttons or the count changed, and with them the bar's size.
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void fit();
    void showOverflow();
    void run(const QString &name);
    void act(const QString &name, const FileList &files);

    AppModel &m_model;
    QHBoxLayout *m_row;
    ThemedLabel *m_count;
    // What the bar was built for: the model's summary of the selection (no records).
    SelectionSummary m_summary;
    QList<SelectionBarRules::Button> m_entries;
    QList<QWidget *> m_dynamic;
    BarButton *m_more = nullptr;
    QString m_countPhrase;
    int m_available = QWIDGETSIZE_MAX;
    ShadowBackdrop *m_shadow = nullptr;
};

} // namespace folby
