/*
 * Changes environment variables for a test and puts them back, and reads this process's count of
 * written bytes from /proc. set() records the old state through keep() before it changes anything,
 * and the destructor undoes the records.
 */
#include "tests/support/Environment.h"

#include <QFile>

namespace folby::test {

ScopedEnvironment::ScopedEnvironment(
    std::initializer_list<std::pair<const char *, Value>> variables)
{
    for (const auto &[name, value] : variables)
        set(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    // Backwards, for names set twice: an unset variable set to "1" and then "2" has the records
    // unset and "1", so it goes back to "1" and then to unset.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->had)
            qputenv(it->name.constData(), it->value);
        else
            qunsetenv(it->name.constData());
    }
}

void ScopedEnvironment::keep(const char *name)
{
    // An unset variable and an empty one both read as empty bytes; the flag tells them apart.
    m_saved.append({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
}

void ScopedEnvironment::set(const char *name, const Value &value)
{
    keep(name);
    if (value)
        qputenv(name, QFile::encodeName(*value));
    else
        qunsetenv(name);
}

bool useScratchEnvironment(const QTemporaryDir &env)
{
    if (!env.isValid())
        return false;
    // Nothing puts these two back, so `env` must outlive whatever uses them.
    qputenv("FOLBY_DATA_DIR", QFile::encodeName(env.path() + QStringLiteral("/data")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(env.path() + QStringLiteral("/share")));
    return true;
}

qint64 bytesWrittenByProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

} // namespace folby::test
