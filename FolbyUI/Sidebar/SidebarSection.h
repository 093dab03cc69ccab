#pragma once

#include <QAbstractButton>
#include <QWidget>

class QVBoxLayout;
class QVariantAnimation;

namespace folby {

class Settings;

// The clickable title of a sidebar section: the title, a chevron that points right
// while folded (and shows only under the pointer while unfolded), and the rest of the
// line, which takes clicks too.
class SidebarSectionHeader : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SidebarSectionHeader(const QString &title, QWidget *parent = nullptr);

    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }
    // Whether the chevron is drawn (1) or not (0).
    qreal chevronOpacity() const { return (m_hovering || m_collapsed) ? 1.0 : 0.0; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateAccessibleName();

    QString m_title;
    bool m_collapsed = false;
    bool m_hovering = false;
};

// A titled group of sidebar rows that folds away. The fold is the setting
// "sidebar.collapsed." followed by the title, so it survives restarts and every section
// of that title shares it. Folding animates (ease-out, 0.16 s) unless motion is reduced.
class SidebarSection : public QWidget
{
    Q_OBJECT
public:
    SidebarSection(const QString &title, Settings &settings, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    SidebarSectionHeader *header() const { return m_header; }
    QWidget *content() const { return m_content; }
    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    bool isCollapsed() const;

    // Flips and stores the fold.
    void toggle();

private:
    void followSetting(bool animate);

    QString m_title;
    Settings &m_settings;
    SidebarSectionHeader *m_header;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace folby
