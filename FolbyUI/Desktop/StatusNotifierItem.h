#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

namespace folby {

// Folby's icon in a D-Bus tray (a StatusNotifierWatcher and its host, as desktop panels
// provide), published by Folby itself. Qt decides once per process whether such a tray
// exists; a panel whose watcher starts later (at login, after a restart) would get no
// icon from it. This item is used then: it owns a name of its own on the session bus,
// serves the item's properties, registers with the watcher and registers again whenever
// a new watcher takes the name. A click on the icon reaches activated(), a right click
// contextMenuRequested(), each at the screen point the host gives.
class StatusNotifierItem : public QObject
{
    Q_OBJECT
public:
    // Publishes the item; registered() tells whether a watcher took it.
    StatusNotifierItem(const QString &title, const QIcon &icon, QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    void setIcon(const QIcon &icon);
    QString title() const { return m_title; }
    QIcon icon() const { return m_icon; }

    // The watcher's interface and object, for the tray host.
    static QString watcherService();
    static QString watcherPath();
    static QString watcherInterface();

signals:
    void activated(const QPoint &globalPos);
    void secondaryActivated(const QPoint &globalPos);
    void contextMenuRequested(const QPoint &globalPos);

private:
    void registerWithWatcher();

    QString m_title;
    QIcon m_icon;
    QString m_service;
    bool m_published = false;
};

} // namespace folby
