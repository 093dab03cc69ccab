#pragma once

#include "FolbyCore/IndexRoot.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace folby {

class AppModel;

// The Locations pane: the indexed folders with a Remove button each and "Add Location…". The rows
// follow the model's roots; adding and removing go through the model, which touches nothing on
// disk.
class LocationsSettings : public QWidget
{
    Q_OBJECT
public:
    explicit LocationsSettings(AppModel &model, QWidget *parent = nullptr);

    void addLocation();
    void remove(const IndexRoot &root);
    int rowCount() const;

    // "externaldrive" for a root under "/Volumes/" or a mounted medium ("/media/",
    // "/mnt/", "/run/media/"), else "folder".
    static QString symbolFor(const QString &path);
    // The path with the home folder written "~".
    static QString abbreviated(const QString &path);
    // The row's note when the root lies inside another listed root ("Inside Home,
    // which shows its files too.") or holds others ("Includes Invoices, listed on its
    // own."); empty when it does neither.
    static QString overlapNote(const IndexRoot &root, const QList<IndexRoot> &roots);

private:
    void rebuild();

    AppModel &m_model;
    QWidget *m_list;
    QVBoxLayout *m_rows;
};

} // namespace folby
