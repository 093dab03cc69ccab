#pragma once

#include <QAbstractButton>
#include <QWidget>

class QVBoxLayout;

namespace folby {

class Settings;

// Header row of a DisclosureSection; the whole row toggles it and the chevron shows
// its state.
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

// Collapsible section whose open state lives in Settings under `key` rather than in the
// widget, so it survives the inspector being rebuilt for the next file and all
// sections sharing a key stay in step. Opening fades in unless motion is reduced.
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
