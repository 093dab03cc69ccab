#include "FolbyCore/SourceResolver.h"

#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

using Brand = SourceResolver::Brand;

QString withoutWww(const QString &host) { return host.startsWith(u"www.") ? host.mid(4) : host; }

// True when a character can be part of a host name as written in an address.
bool isHostCharacter(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_'; }

// Whether `needle` occurs in `text` where a host name would begin: at the start of
// the text or after a character that cannot belong to a host. This keeps "x.com/"
// from matching inside "dropbox.com/" while "www.x.com/" and "see x.com/…" match.
bool containsAtHostBoundary(const QString &text, const QString &needle)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(needle, from);
        if (at < 0)
            return false;
        if (at == 0 || !isHostCharacter(text.at(at - 1)))
            return true;
        from = at + 1;
    }
}

bool hostMatches(const QString &host, const QString &pattern)
{
    if (pattern.contains(u'/'))
        return false;
    if (host == pattern)
        return true;
    if (host.endsWith(pattern) && host.size() > pattern.size()
        && host.at(host.size() - pattern.size() - 1) == u'.')
        return true;
    return pattern.endsWith(u"-0") && host.startsWith(pattern);
}

} // namespace

const QList<Brand> &SourceResolver::brands()
{
    static const QList<Brand> table = {
        { u"gmail"_s, u"Gmail"_s,
            QStringList { u"mail.google.com"_s, u"mail-attachment.googleusercontent.com"_s } },
        { u"gdrive"_s, u"Google Drive"_s,
            QStringList { u"drive.google.com"_s, u"drive.usercontent.google.com"_s,
                u"docs.google.com"_s, u"doc-0"_s, u"googleusercontent.com/docs"_s } },
        { u"whatsapp"_s, u"WhatsApp"_s,
            QStringList { u"web.whatsapp.com"_s, u"whatsapp.com"_s, u"whatsapp.net"_s } },
        { u"telegram"_s, u"Telegram"_s,
            QStringList { u"web.telegram.org"_s, u"telegram.org"_s, u"t.me"_s } },
        { u"slack"_s, u"Slack"_s,
            QStringList { u"slack.com"_s, u"slack-files.com"_s, u"slack-edge.com"_s } },
        { u"chatgpt"_s, u"ChatGPT"_s,
            QStringList { u"chatgpt.com"_s, u"chat.openai.com"_s, u"oaiusercontent.com"_s,
                u"openai.com"_s } },
        { u"claude"_s, u"Claude"_s, QStringList { u"claude.ai"_s, u"anthropic.com"_s } },
        { u"github"_s, u"GitHub"_s,
            QStringList { u"github.com"_s, u"githubusercontent.com"_s, u"codeload.github.com"_s,
                u"github.io"_s } },
        { u"x"_s, u"X"_s, QStringList { u"x.com"_s, u"twitter.com"_s, u"twimg.com"_s } },
        { u"canva"_s, u"Canva"_s, QStringList { u"canva.com"_s } },
        { u"notion"_s, u"Notion"_s,
            QStringList { u"notion.so"_s, u"notion.site"_s, u"notion-static.com"_s,
                u"notionusercontent.com"_s } },
        { u"figma"_s, u"Figma"_s, QStringList { u"figma.com"_s } },
        { u"discord"_s, u"Discord"_s,
            QStringList { u"discord.com"_s, u"discordapp.com"_s, u"discordapp.net"_s } },
        { u"dropbox"_s, u"Dropbox"_s,
            QStringList { u"dropbox.com"_s, u"dropboxusercontent.com"_s } },
        { u"youtube"_s, u"YouTube"_s,
            QStringList { u"youtube.com"_s, u"youtu.be"_s, u"googlevideo.com"_s } },
        // Kept for the names of sources stored before: no address leads to them.
        { u"airdrop"_s, u"AirDrop"_s, {} },
        { u"messages"_s, u"Messages"_s, {} },
        { u"mail"_s, u"Mail"_s, {} },
    };
    return table;
}

const QStringList &SourceResolver::deliveryHosts()
{
    static const QStringList hosts = QStringList { u"amazonaws.com"_s, u"cloudfront.net"_s,
        u"googleusercontent.com"_s, u"akamaized.net"_s, u"fastly.net"_s, u"cdn."_s,
        u"storage.googleapis.com"_s, u"blob.core.windows.net"_s, u"r2.dev"_s, u"b-cdn.net"_s };
    return hosts;
}

std::optional<QString> SourceResolver::host(const QString &address)
{
    // Tolerant parsing: an address recorded with an unencoded space still has its host.
    const QUrl url(address);
    if (!url.isValid())
        return std::nullopt;
    const QString host = url.host();
    if (host.isEmpty())
        return std::nullopt;
    return host.toLower();
}

std::optional<DownloadSource> SourceResolver::resolve(const QStringList &whereFroms)
{
    // 1. Hosts of the addresses, in order, duplicates kept.
    QList<std::optional<QString>> hostOf;
    QStringList hosts;
    hostOf.reserve(whereFroms.size());
    for (const QString &address : whereFroms) {
        hostOf << host(address);
        if (hostOf.last())
            hosts << *hostOf.last();
    }

    // 2. Brand by address: each address against every row and pattern in order.
    for (qsizetype i = 0; i < whereFroms.size(); ++i) {
        const std::optional<QString> &addressHost = hostOf.at(i);
        const QString text = whereFroms.at(i).toLower();
        for (const Brand &brand : brands()) {
            for (const QString &pattern : brand.hosts) {
                const bool byHost = addressHost && hostMatches(*addressHost, pattern);
                if (byHost || containsAtHostBoundary(text, pattern + u'/')) {
                    std::optional<QString> domain;
                    if (addressHost)
                        domain = withoutWww(*addressHost);
                    return DownloadSource { brand.kind, brand.name, domain };
                }
            }
        }
    }

    // 3. A web download named by its host; a storage or delivery host gives way to
    //    the address after it.
    if (!hosts.isEmpty()) {
        QString chosen = withoutWww(hosts.first());
        const bool delivery = std::any_of(deliveryHosts().begin(), deliveryHosts().end(),
            [&](const QString &marker) { return chosen.contains(marker); });
        if (delivery && hosts.size() > 1)
            chosen = withoutWww(hosts.at(1));
        return DownloadSource { u"web"_s, chosen, chosen };
    }

    return std::nullopt;
}

} // namespace folby
