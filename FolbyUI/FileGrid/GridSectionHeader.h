#pragma once

#include <QString>
#include <QWidget>

namespace folby {

// The header of a date section: its title, then the item count and total size, on the
// grid's opaque background, so a pinned header hides the cells scrolling under it.
class GridSectionHeader : public QWidget
{
    Q_OBJECT
public:
    explicit GridSectionHeader(QWidget *parent = nullptr);

    void configure(const QString &title, qint64 count, qint64 bytes);
    const QString &title() const { return m_title; }
    const QString &meta() const { return m_meta; }
    // The section shown (-1 while unused) and whether it is drawn pinned.
    int section() const { return m_section; }
    void setSection(int section) { m_section = section; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_meta;
    int m_section = -1;
};

} // namespace folby
