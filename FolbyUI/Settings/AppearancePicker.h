#pragma once

#include "FolbyUI/Theme/AppearanceSetting.h"

#include <QAbstractButton>
#include <QWidget>

namespace folby {

// One tile of the appearance picker: a miniature window in fixed colours (light, dark,
// or both halves for System) over the title with its symbol.
class AppearanceTile : public QAbstractButton
{
    Q_OBJECT
public:
    AppearanceTile(AppearanceSetting setting, QWidget *parent = nullptr);

    AppearanceSetting setting() const { return m_setting; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QString symbolFor(AppearanceSetting setting);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppearanceSetting m_setting;
    bool m_selected = false;
};

// The row of the three appearance tiles (System, Light, Dark). A click selects the
// tile's setting and reports it; the pane stores and applies it.
class AppearancePicker : public QWidget
{
    Q_OBJECT
public:
    explicit AppearancePicker(AppearanceSetting selection, QWidget *parent = nullptr);

    AppearanceSetting selection() const { return m_selection; }
    void setSelection(AppearanceSetting selection);
    AppearanceTile *tile(AppearanceSetting setting) const;

signals:
    // A tile was clicked (also the one already selected).
    void chosen(folby::AppearanceSetting setting);

private:
    AppearanceSetting m_selection;
    QList<AppearanceTile *> m_tiles;
};

} // namespace folby
