/*
 * Builds a folder tree on disk next to the list of paths a crawl of it should record. build()
 * writes the recorded files first, then entries that are to be skipped, then links, and last the
 * names that are not UTF-8. It needs a fresh tree, since making a link or folder fails where the
 * name is already taken.
 */
#include "tests/support/CrawlFixture.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folby::test {

namespace {

bool rawFile(const QByteArray &path)
{
    // The bytes go straight to open(), because a name held in a QString could not carry a lone
    // 0xff or 0xfe.
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

QSet<QString> CrawlFixture::recorded()
{
    return {
        QStringLiteral("a.txt"),
        QStringLiteral("docs/b.pdf"),
        QStringLiteral("docs/deep/er/c.md"),
        QStringLiteral("Tool.app"),
        QStringLiteral("Deck.key"),
        QStringLiteral("Cafe\u0301.txt"),
        QStringLiteral("\U0001F600 party.png"),
        QStringLiteral("Screenshot from 2024-05-01.png"),
        QStringLiteral("v1.2/notes.txt"),
        QStringLiteral("empty"),
    };
}

QSet<QString> CrawlFixture::packages()
{
    return { QStringLiteral("Tool.app"), QStringLiteral("Deck.key") };
}

bool CrawlFixture::build(TempTree &tree)
{
    for (const QString &path : recorded()) {
        // Packages are folders, so they are not written as files; the entries below them in
        // `skipped` bring them into being.
        if (packages().contains(path))
            continue;
        // Each file holds its own path as content, so no two are alike, and "empty" alone has no
        // bytes.
        if (tree.write(path, path == QStringLiteral("empty") ? QByteArray() : path.toUtf8())
                .isEmpty())
            return false;
    }
    const QStringList skipped {
        QStringLiteral(".hidden.txt"),
        QStringLiteral(".config/app/settings.ini"),
        QStringLiteral("docs/.notes/n.txt"),
        QStringLiteral("node_modules/pkg/index.js"),
        QStringLiteral("docs/Caches/z.bin"),
        QStringLiteral("Tool.app/Contents/Info.plist"),
        QStringLiteral("Tool.app/Contents/MacOS/tool"),
        QStringLiteral("Deck.key/Data/slide.jpg"),
        QStringLiteral("Library.photoslibrary/originals/p.jpg"),
    };
    for (const QString &path : skipped) {
        if (tree.write(path, "x").isEmpty())
            return false;
    }
    // The target comes first and the link second; "nowhere" does not exist, which leaves the third
    // link dangling.
    if (!QFile::link(tree.path(QStringLiteral("a.txt")), tree.path(QStringLiteral("link.txt")))
        || !QFile::link(tree.path(QStringLiteral("docs")), tree.path(QStringLiteral("docs-link")))
        || !QFile::link(QStringLiteral("nowhere"), tree.path(QStringLiteral("dangling"))))
        return false;
    const QByteArray root = QFile::encodeName(tree.root());
    if (!rawFile(root + "/bad\xff name.txt"))
        return false;
    // The folder has the bad name and the file in it a plain one, so this adds one to badNames,
    // and "bad\xff name.txt" is the other.
    if (::mkdir((root + "/dir\xfe").constData(), 0755) != 0
        || !rawFile(root + "/dir\xfe/inside.txt"))
        return false;
    return true;
}

} // namespace folby::test
