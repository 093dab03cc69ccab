#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace folby {

// A location a search is limited to: a standard folder of the home folder,
// the cloud folder, removable drives, or one folder by path.
class Place
{
public:
    enum Kind : quint8 {
        desktop,
        downloads,
        documents,
        pictures,
        movies,
        music,
        icloud,
        external,
        folder,
    };

    // A place by its kind; a `folder` is made with its path by folderAt().
    Place(Kind kind)
        : m_kind(kind)
    { }
    static Place folderAt(const QString &path) { return Place(folder, path); }

    Kind kind() const { return m_kind; }
    // The folder path of `folder`; empty for the others.
    const QString &path() const { return m_path; }

    // "On Desktop", "In Downloads", …, "In " + the folder's name.
    QString label() const;
    // The path prefixes (each ending with "/") that a file's path must start with
    // (any one of them). One prefix for every place but `external`, which covers
    // each mount root of removable media: "/media/", "/run/media/" and "/mnt/".
    // A standard folder is the desktop's user directory where user-dirs.dirs names
    // one (Videos for Movies, a translated name, …), else its fixed name below `home`.
    QStringList pathPrefixes(const QString &home) const;

    // {"desktop":{}}, …, {"folder":{"_0":path}}.
    QJsonObject toJson() const;
    // Throws folby::Error when the value does not follow that form.
    static Place fromJson(const QJsonValue &value);

    friend bool operator==(const Place &a, const Place &b);
    friend bool operator!=(const Place &a, const Place &b) { return !(a == b); }

private:
    Place(Kind kind, QString path)
        : m_kind(kind)
        , m_path(std::move(path))
    { }

    Kind m_kind;
    QString m_path;
};

size_t qHash(const Place &place, size_t seed = 0);

} // namespace folby
