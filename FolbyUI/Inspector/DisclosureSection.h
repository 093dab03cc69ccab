#pragma once

#include <QAbstractButton>
#include <QWidget>

class QVBoxLayout;

namespace folby {

class Settings;

// Clickable title row of a DisclosureSection, with a chevron pointing down when open.
class DisclosureHeader : public QAbstractButton
{
    Q_OBJECT
public:
    DisclosureHeader(const QString &title, QWidget *parent = nullptr);

    void setSubtitle(const QString &subtitle);
    QString subtitle() const { return m_subtitle; }
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    // "More details, expanded" / "More details, collapsed".
    static QString accessibleText(const QString &title, bool open);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    QString m_subtitle;
    bool m_open = false;
};

// A title row over content that can be hidden. The expanded flag is read from and
// written to Settings under `key`, never kept in the widget: instances sharing a key
// agree, and a new instance starts as the last one was left. Expanding fades the
// content in unless reduced motion is on.
class DisclosureSection : public QWidget
{
    Q_OBJECT
public:
    DisclosureSection(const QString &title, Settings &settings, const QString &key,
        QWidget *content, QWidget *parent = nullptr);

    DisclosureHeader *header() const { return m_header; }
    QWidget *content() const { return m_content; }
    bool isOpen() const;

private:
    void sync(bool animate);

    Settings &m_settings;
    QString m_key;
    DisclosureHeader *m_header;
    QWidget *m_content;
};

} // namespace folby
