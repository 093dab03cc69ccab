#include "FolbyCore/DownloadSource.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/SourceResolver.h"

#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// Marks an absent optional in test tables.
const QString kNone = u"<none>"_s;

std::optional<QString> optional(const QString &value)
{
    if (value == kNone)
        return std::nullopt;
    return value;
}

} // namespace

class TestSourceResolver : public QObject
{
    Q_OBJECT
private slots:
    void resolve_data()
    {
        QTest::addColumn<QStringList>("whereFroms");
        QTest::addColumn<QString>("kind"); // kNone: no source
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("domain");

        QTest::newRow("nothing") << QStringList() << kNone << QString() << QString();

        // Brand by host.
        QTest::newRow("exact host") << QStringList { u"https://mail.google.com/mail/u/0/#inbox"_s }
                                    << u"gmail"_s << u"Gmail"_s << u"mail.google.com"_s;
        QTest::newRow("subdomain keeps its full host")
            << QStringList { u"https://dl.discordapp.net/apps/linux/0.0.40/discord.deb"_s }
            << u"discord"_s << u"Discord"_s << u"dl.discordapp.net"_s;
        QTest::newRow("leading www dropped from the domain")
            << QStringList { u"https://www.dropbox.com/s/abc/report.pdf?dl=1"_s } << u"dropbox"_s
            << u"Dropbox"_s << u"dropbox.com"_s;
        QTest::newRow("upper-case host") << QStringList { u"HTTPS://WWW.YouTube.COM/watch?v=1"_s }
                                         << u"youtube"_s << u"YouTube"_s << u"youtube.com"_s;
        QTest::newRow("per-document download server (-0 prefix)")
            << QStringList { u"https://doc-08-8s-docs.googleusercontent.com/x/y"_s } << u"gdrive"_s
            << u"Google Drive"_s << u"doc-08-8s-docs.googleusercontent.com"_s;
        QTest::newRow("-0 prefix needs the start of the host")
            << QStringList { u"https://mydoc-08.example.com/x"_s } << u"web"_s
            << u"mydoc-08.example.com"_s << u"mydoc-08.example.com"_s;
        QTest::newRow("path pattern is never a host")
            << QStringList { u"https://googleusercontent.com/other"_s } << u"web"_s
            << u"googleusercontent.com"_s << u"googleusercontent.com"_s;
        QTest::newRow("path pattern found as text")
            << QStringList { u"https://lh3.googleusercontent.com/docs/file/1"_s } << u"gdrive"_s
            << u"Google Drive"_s << u"lh3.googleusercontent.com"_s;

        // Brand by text.
        QTest::newRow("text that is no address")
            << QStringList { u"see drive.google.com/file/d/abc for the file"_s } << u"gdrive"_s
            << u"Google Drive"_s << kNone;
        QTest::newRow("address without scheme") << QStringList { u"github.com/folby/releases"_s }
                                                << u"github"_s << u"GitHub"_s << kNone;
        QTest::newRow("earlier row's pattern in a later row's address")
            << QStringList { u"https://www.dropbox.com/redirect?to=https://github.com/a/b"_s }
            << u"github"_s << u"GitHub"_s << u"dropbox.com"_s;
        QTest::newRow("later where-from decides when the first is no brand")
            << QStringList { u"https://example.com/page"_s, u"https://web.telegram.org/k/"_s }
            << u"telegram"_s << u"Telegram"_s << u"web.telegram.org"_s;

        // A short pattern must not match inside another host name.
        QTest::newRow("x.com inside dropbox.com")
            << QStringList { u"https://www.dropbox.com/scl/fi/abc/Photo.jpg"_s } << u"dropbox"_s
            << u"Dropbox"_s << u"dropbox.com"_s;
        QTest::newRow("x.com inside box.com") << QStringList { u"https://app.box.com/file/123"_s }
                                              << u"web"_s << u"app.box.com"_s << u"app.box.com"_s;
        QTest::newRow("x.com inside netflix.com")
            << QStringList { u"https://www.netflix.com/title/80100172"_s } << u"web"_s
            << u"netflix.com"_s << u"netflix.com"_s;
        QTest::newRow("t.me inside chat.me") << QStringList { u"https://chat.me/room/5"_s }
                                             << u"web"_s << u"chat.me"_s << u"chat.me"_s;
        QTest::newRow("t.me inside a path") << QStringList { u"https://example.org/chat.me/t"_s }
                                            << u"web"_s << u"example.org"_s << u"example.org"_s;
        QTest::newRow("x.com itself")
            << QStringList { u"https://x.com/user/status/1"_s } << u"x"_s << u"X"_s << u"x.com"_s;
        QTest::newRow("x.com as text after a dot")
            << QStringList { u"from www.x.com/user/status/1"_s } << u"x"_s << u"X"_s << kNone;
        QTest::newRow("t.me link in a query")
            << QStringList { u"https://example.org/go?u=https://t.me/channel/5"_s } << u"telegram"_s
            << u"Telegram"_s << u"example.org"_s;

        // Delivery hosts.
        QTest::newRow("delivery host then an ordinary host") << QStringList {
            u"https://bucket.s3.amazonaws.com/a.dmg?sig=1"_s, u"https://www.example.org/downloads"_s
        } << u"web"_s << u"example.org"_s << u"example.org"_s;
        QTest::newRow("delivery host alone")
            << QStringList { u"https://d1234.cloudfront.net/a.zip"_s } << u"web"_s
            << u"d1234.cloudfront.net"_s << u"d1234.cloudfront.net"_s;
        QTest::newRow("cdn. marker then another delivery host")
            << QStringList { u"https://cdn.example.com/a.zip"_s, u"https://pub-1.r2.dev/a.zip"_s }
            << u"web"_s << u"pub-1.r2.dev"_s << u"pub-1.r2.dev"_s;
        QTest::newRow("ordinary host first wins")
            << QStringList { u"https://example.org/a"_s, u"https://cdn.example.net/a"_s }
            << u"web"_s << u"example.org"_s << u"example.org"_s;
    }

    void resolve()
    {
        QFETCH(QStringList, whereFroms);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, domain);

        const auto source = SourceResolver::resolve(whereFroms);
        if (kind == kNone) {
            QVERIFY2(!source, qPrintable(source ? QString::fromUtf8(source->toJson()) : QString()));
            return;
        }
        QVERIFY(source);
        QCOMPARE(source->kind, kind);
        QCOMPARE(source->name, name);
        QCOMPARE(source->domain, optional(domain));
    }

    void brandTable()
    {
        const auto &brands = SourceResolver::brands();
        QCOMPARE(brands.size(), 18);
        const QList<int> hostCounts = { 2, 5, 3, 3, 3, 4, 2, 4, 3, 1, 4, 1, 3, 2, 3, 0, 0, 0 };
        QSet<QString> kinds;
        for (int i = 0; i < brands.size(); ++i) {
            const auto &brand = brands.at(i);
            QCOMPARE(brand.hosts.size(), hostCounts.at(i));
            kinds.insert(brand.kind);
            for (const QString &pattern : brand.hosts) {
                QCOMPARE(pattern, pattern.toLower());
                // Every host pattern resolves to its own row.
                if (!pattern.contains(u'/') && !pattern.endsWith(u"-0")) {
                    const auto source
                        = SourceResolver::resolve({ u"https://"_s + pattern + u"/f"_s });
                    QVERIFY(source);
                    QCOMPARE(source->kind, brand.kind);
                }
            }
        }
        QCOMPARE(kinds.size(), 18);
        QCOMPARE(SourceResolver::deliveryHosts().size(), 10);
    }

    void host_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::newRow("lower-cased")
            << u"https://Files.Example.COM:8443/a?b"_s << u"files.example.com"_s;
        QTest::newRow("unencoded space in the path")
            << u"https://Example.com/My File.pdf"_s << u"example.com"_s;
        QTest::newRow("no scheme") << u"example.com/a"_s << kNone;
        QTest::newRow("no host") << u"mailto:someone@example.com"_s << kNone;
        QTest::newRow("empty") << QString() << kNone;
        QTest::newRow("space in host") << u"http://exa mple.com/"_s << kNone;
    }

    void host()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QCOMPARE(SourceResolver::host(address), optional(host));
    }

    void keyedForm()
    {
        const DownloadSource web { u"web"_s, u"example.org"_s, u"example.org"_s };
        QCOMPARE(
            web.toJson(), "{\"kind\":\"web\",\"name\":\"example.org\",\"domain\":\"example.org\"}");
        QCOMPARE(DownloadSource::fromJson(web.toJson()), web);

        const DownloadSource app { u"app:zoom"_s, u"Zo\"om"_s, std::nullopt };
        QCOMPARE(app.toJson(), "{\"kind\":\"app:zoom\",\"name\":\"Zo\\\"om\"}");
        QCOMPARE(DownloadSource::fromJson(app.toJson()), app);
        QVERIFY(qHash(web) != qHash(app) || !(web == app));

        QVERIFY_THROWS_EXCEPTION(Error, DownloadSource::fromJson(QByteArray("{\"kind\":\"web\"}")));
        QVERIFY_THROWS_EXCEPTION(
            Error, DownloadSource::fromJson(QByteArray("{\"kind\":\"web\",\"name\":1}")));
    }
};

QTEST_GUILESS_MAIN(TestSourceResolver)
#include "tst_sourceresolver.moc"
