/*
 * Turns opening at login on or off by writing or removing a desktop entry in the user's autostart
 * folder. The file is the whole state: isEnabled reads it each time, and setEnabled uses that to
 * check what it wrote. A command passes through two layers of escaping on its way into the entry,
 * first as Exec arguments and then as a key-file string.
 */
#include "FolbyUI/Desktop/Autostart.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

// Characters that make an Exec argument need double quotes.
bool isReserved(QChar c)
{
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    return reserved.contains(c);
}

// Takes two passes, since whether to escape a character depends on whether the whole argument gets
// quotes. "/opt/My App/folby" is quoted for its space, a%b becomes a%%b without quotes, and an
// empty argument becomes a bare pair of quotes.
QString quotedArgument(const QString &argument)
{
    QString out;
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        if (isReserved(c))
            needsQuotes = true;
    }
    for (const QChar c : argument) {
        if (c == u'%') {
            out += u"%%"_s; // a field code otherwise
        } else if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) {
            out += u'\\';
            out += c;
        } else {
            out += c;
        }
    }
    return needsQuotes ? u'"' + out + u'"' : out;
}

// A key-file string value: backslash, line breaks and tabs escaped.
QString keyFileString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += u"\\\\"_s;
            break;
        case '\n':
            out += u"\\n"_s;
            break;
        case '\t':
            out += u"\\t"_s;
            break;
        case '\r':
            out += u"\\r"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString configHome()
{
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!home.startsWith(u'/')) // unset, empty or relative: the XDG default
        home = QDir::homePath() + u"/.config"_s;
    while (home.size() > 1 && home.endsWith(u'/'))
        home.chop(1);
    return home;
}

} // namespace

QString Autostart::entryPath()
{
    return configHome() + u"/autostart/"_s + DataDirectory::bundleID() + u".desktop"_s;
}

// Says no for a file that can't be opened, one without a [Desktop Entry] group, or one switched
// off by either key below. With neither key present, the entry counts as on.
bool Autostart::isEnabled()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Keys count within the main group alone, so the same key under another heading is passed
        // over.
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]"_s;
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == u"Hidden"_s && value == u"true"_s)
            return false;
        if (key == u"X-GNOME-Autostart-enabled"_s && value == u"false"_s)
            return false;
    }
    return sawMainGroup;
}

QStringList Autostart::defaultCommand()
{
    // Inside an AppImage the running binary sits in a mount that goes away on exit, so the path of
    // the image file itself is used.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (appImage.startsWith(u'/'))
        return { appImage };
    return { QCoreApplication::applicationFilePath() };
}

// Quoting has to come before the key-file step: a$b first becomes "a\$b" with its quotes, then the
// backslash is doubled to give "a\\$b" in the file.
QString Autostart::execValue(const QStringList &command)
{
    QStringList parts;
    for (const QString &argument : command)
        parts << quotedArgument(argument);
    return keyFileString(parts.join(u' '));
}

QString Autostart::entryText(const QStringList &command)
{
    return u"[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Folby\n"
           "Comment=Keeps your files findable and tidy\n"
           "Exec="_s
        + execValue(command)
        + u"\n"
          "Icon="_s
        + DataDirectory::bundleID()
        + u"\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n"_s;
}

Result<void> Autostart::setEnabled(bool enabled) { return setEnabled(enabled, defaultCommand()); }

Result<void> Autostart::setEnabled(bool enabled, const QStringList &command)
{
    const QString path = entryPath();
    if (enabled) {
        const QString folder = QFileInfo(path).absolutePath();
        QString problem;
        if (!QDir().mkpath(folder)) {
            problem = u"the folder "_s + folder + u" can't be created"_s;
        } else {
            // QSaveFile puts the new entry in place on commit, so a failed write leaves the former
            // one as it was.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(entryText(command).toUtf8()) < 0
                || !file.commit())
                problem = file.errorString();
        }
        if (!problem.isEmpty()) {
            qCWarning(lcUi) << "autostart: writing" << path << "failed:" << problem;
            return Result<void>::failure(
                u"Folby couldn't be set to open at login ("_s + problem + u")."_s);
        }
        if (!isEnabled()) {
            qCWarning(lcUi) << "autostart: written but not readable as enabled:" << path;
            return Result<void>::failure(u"Folby couldn't be set to open at login."_s);
        }
        return Result<void>::success();
    }

    QFile file(path);
    // exists follows links and is false for a broken one, so the link itself is checked as well.
    // An entry that is already absent counts as success.
    if (file.exists() || QFileInfo(path).isSymLink()) {
        if (!file.remove()) {
            qCWarning(lcUi) << "autostart: removing" << path << "failed:" << file.errorString();
            return Result<void>::failure(
                u"Folby couldn't stop opening at login ("_s + file.errorString() + u")."_s);
        }
    }
    return Result<void>::success();
}

} // namespace folby
