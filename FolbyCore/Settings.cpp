/*
 * Keeps the settings object in m_values and mirrors it to a JSON file. Construction loads the file
 * once; after that, getters read memory only. Typed getters go through value, which takes the lock
 * and returns a copy, and then check the JSON type. A change updates m_values and rewrites the
 * whole file under one lock, then emits changed after releasing it.
 */
#include "FolbyCore/Settings.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

const QString kFileName = u"settings.json"_s;

} // namespace

Settings::Settings(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    load();
}

Settings &Settings::instance()
{
    static Settings settings(defaultFilePath());
    return settings;
}

QString Settings::defaultFilePath()
{
    if (DataDirectory::isScratch())
        return QDir(DataDirectory::root()).filePath(kFileName);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Folby/"_s
        + kFileName;
}

// Takes no lock, because only the constructor calls it, before another thread can reach the
// object. On each early return m_values stays empty.
void Settings::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCore, "Settings: cannot read %s: %s", qPrintable(m_filePath),
            qPrintable(file.errorString()));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcCore, "Settings: %s is not a JSON object; starting from defaults",
            qPrintable(m_filePath));
        return;
    }
    m_values = document.object();
}

// The caller must hold m_mutex. It covers the file write too, so saves from two threads reach the
// disk in the order of their changes.
bool Settings::writeLocked()
{
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        qCWarning(lcCore, "Settings: cannot create %s", qPrintable(info.absolutePath()));
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
    // the previous file whole.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcCore, "Settings: cannot write %s: %s", qPrintable(m_filePath),
            qPrintable(file.errorString()));
        return false;
    }
    // An error during write makes commit fail, so testing commit covers both.
    file.write(QJsonDocument(m_values).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        qCWarning(lcCore, "Settings: cannot write %s: %s", qPrintable(m_filePath),
            qPrintable(file.errorString()));
        return false;
    }
    return true;
}

bool Settings::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QJsonValue Settings::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

bool Settings::boolValue(const QString &key, bool defaultValue) const
{
    const QJsonValue v = value(key);
    // Nothing is converted: a stored 1 or "true" gives the default.
    return v.isBool() ? v.toBool() : defaultValue;
}

double Settings::doubleValue(const QString &key, double defaultValue) const
{
    const QJsonValue v = value(key);
    return v.isDouble() ? v.toDouble() : defaultValue;
}

QString Settings::stringValue(const QString &key, const QString &defaultValue) const
{
    return optionalString(key).value_or(defaultValue);
}

std::optional<QString> Settings::optionalString(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QStringList> Settings::stringList(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &item : v.toArray()) {
        // One item of another type rejects the whole list: ["a", 1] gives none, while [] gives an
        // empty list.
        if (!item.isString())
            return std::nullopt;
        out << item.toString();
    }
    return out;
}

bool Settings::setValue(const QString &key, const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return remove(key);
    bool written = true;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_values.constFind(key);
        // Leaves before writeLocked, so setting an equal value neither touches the disk nor emits.
        if (it != m_values.constEnd() && *it == value)
            return true;
        m_values.insert(key, value);
        written = writeLocked();
    }
    // The lock's block has ended by now: QMutex is not recursive by default, so a directly
    // connected slot that reads a setting would otherwise deadlock. Emitted even when the write
    // failed, since the value in memory has changed.
    emit changed(key);
    return written;
}

bool Settings::setStringList(const QString &key, const QStringList &list)
{
    return setValue(key, QJsonArray::fromStringList(list));
}

bool Settings::remove(const QString &key)
{
    bool written = true;
    {
        QMutexLocker lock(&m_mutex);
        // Removing a missing key counts as success, without a write or a signal.
        if (!m_values.contains(key))
            return true;
        m_values.remove(key);
        written = writeLocked();
    }
    emit changed(key);
    return written;
}

} // namespace folby
