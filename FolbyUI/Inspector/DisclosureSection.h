#pragma once

#include <QAbstractButton>
#include <QWidget>

class QVBoxLayout;

namespace folby {

class Settings;

// The clickable header of a collapsible section: title, optional subtitle and a chevron
// that turns down while the section is open.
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

// A titled section whose content shows only while the bool setting `key` (false when
// unset) is true. Clicking the header flips the setting, so every section bound to the
// same key, in this inspector and the next one, opens and closes together. The
// content fades in unless motion is reduced.
class DisclosureSection : public QWidget
{
    Q_OBJECT
public:
    DisclosureSection(const QString &title, Settings &settings, const QString &key,
        QWidget *content, QWidget *parent = nullptr);

    DisclosureHeader *header() const { return m_header; }
    QWidget *content() const { return m_content; }
    bool isOpen() const;

signals:
    void openChanged(bool open);

private:
    void sync(bool animate);

    Settings &m_settings;
    QString m_key;
    DisclosureHeader *m_header;
    QWidget *m_content;
};

} // namespace folby
