#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace folby {

// The user's settings: a small JSON object kept in memory and written to disk
// atomically on every change. Values keep their JSON type, so a stored boolean is
// never read back as a string: a typed getter returns its default when the stored
// value has another type. Reads and writes may come from any thread; `changed` is
// emitted on the writing thread after the value is stored.
class Settings : public QObject
{
    Q_OBJECT
public:
    // A store backed by the given file, read now; a missing or unreadable file
    // gives an empty store. Tests point one at a temporary file.
    explicit Settings(QString filePath, QObject *parent = nullptr);

    // The process's store, at defaultFilePath() as it was on first use.
    static Settings &instance();

    // "$XDG_CONFIG_HOME/Folby/settings.json"; in a scratch run (FOLBY_DATA_DIR set)
    // "settings.json" inside the data directory, so a scratch run never touches the
    // user's real settings.
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    bool contains(const QString &key) const;
    // The stored value, QJsonValue::Undefined when the key is missing.
    QJsonValue value(const QString &key) const;

    bool boolValue(const QString &key, bool defaultValue = false) const;
    double doubleValue(const QString &key, double defaultValue = 0) const;
    QString stringValue(const QString &key, const QString &defaultValue = {}) const;
    // Absent when the key is missing or does not hold a string.
    std::optional<QString> optionalString(const QString &key) const;
    // Absent unless the key holds an array of strings only.
    std::optional<QStringList> stringList(const QString &key) const;

    // Stores the value and writes the file; emits `changed` when the stored value
    // differs from the old one. An undefined or null value removes the key. Returns
    // false when the file could not be written (the value is kept in memory).
    bool setValue(const QString &key, const QJsonValue &value);
    bool setStringList(const QString &key, const QStringList &list);
    bool remove(const QString &key);

signals:
    void changed(const QString &key);

private:
    void load();
    bool writeLocked();

    const QString m_filePath;
    mutable QMutex m_mutex;
    QJsonObject m_values;
};

} // namespace folby
