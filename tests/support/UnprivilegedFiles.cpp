#include "tests/support/UnprivilegedFiles.h"

#include <QDirIterator>
#include <QFile>

#include <sys/fsuid.h>
#include <unistd.h>

namespace folby::test {

namespace {

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

} // namespace

UnprivilegedFiles::UnprivilegedFiles()
{
    if (::geteuid() != 0)
        return;
    // The file-system identity belongs to the calling thread alone; switching it away
    // from root also drops the capabilities that bypass permissions.
    ::setfsgid(nogroup);
    ::setfsuid(nobody);
    m_switched = true;
}

UnprivilegedFiles::~UnprivilegedFiles()
{
    if (!m_switched)
        return;
    ::setfsuid(0);
    ::setfsgid(0);
}

bool UnprivilegedFiles::give(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    bool ok = ::lchown(QFile::encodeName(path).constData(), nobody, nogroup) == 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), nobody, nogroup) == 0 && ok;
    return ok;
}

} // namespace folby::test
