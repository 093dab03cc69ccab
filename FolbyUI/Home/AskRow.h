#pragma once

#include <QList>
#include <QWidget>

class QMenu;

namespace folby {

class AppModel;
class GlyphButton;

// "Try asking": the first four, three or two example questions as chips (as many as
// the width allows) and the rest behind a "+<k> more" menu. A chip or a menu item
// searches for the example's query.
class AskRow : public QWidget
{
    Q_OBJECT
public:
    explicit AskRow(AppModel &model, QWidget *parent = nullptr);
    // The number of chips shown now.
    int chipsShown() const { return m_shown; }
    QMenu *moreMenu() const { return m_menu; }
    QList<GlyphButton *> chips() const { return m_chips; }
    // The width a variant of `chips` chips needs.
    int widthFor(int chips) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showChips(int chips);

    AppModel &m_model;
    QWidget *m_label;
    QList<GlyphButton *> m_chips;
    GlyphButton *m_more;
    QMenu *m_menu;
    int m_shown = 0;
};

} // namespace folby
