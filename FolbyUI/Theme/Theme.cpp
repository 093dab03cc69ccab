#include "FolbyUI/Theme/Theme.h"

#include "FolbyUI/Desktop/DesktopSettings.h"
#include "FolbyUI/Theme/FolbyStyle.h"

#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>
#include <QWidget>

#include <array>

namespace folby {

namespace {

const char *const kAppearanceProperty = "folbyAppearance";
std::optional<Appearance> g_override;

// The windows given an appearance of their own (setWindowAppearance), the only ones that
// carry the property: in most processes none, and every widget then has the
// application's without a look at its ancestors (a property looked up by name at each,
// on every paint). Windows since destroyed are null. GUI thread only, as widgets are.
QList<QPointer<QWidget>> &ownAppearances()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

struct SourceTint
{
    const char16_t *kind;
    ThemeColor color;
};

constexpr std::array<SourceTint, 18> kSourceTints { {
    { u"gmail", ThemeColor::fixed(0xEA4335) },
    { u"gdrive", ThemeColor::fixed(0x1FA463) },
    { u"whatsapp", ThemeColor::fixed(0x25D366) },
    { u"telegram", ThemeColor::fixed(0x2AABEE) },
    { u"slack", ThemeColor::fixed(0x611F69) },
    { u"chatgpt", ThemeColor::fixed(0x10A37F) },
    { u"claude", ThemeColor::fixed(0xD97757) },
    { u"github", ThemeColor::pair(0x24292F, 0x8B949E) },
    { u"x", ThemeColor::pair(0x0F1419, 0x8899A6) },
    { u"canva", ThemeColor::fixed(0x00C4CC) },
    { u"notion", ThemeColor::pair(0x191919, 0x9B9A97) },
    { u"figma", ThemeColor::fixed(0xA259FF) },
    { u"discord", ThemeColor::fixed(0x5865F2) },
    { u"dropbox", ThemeColor::fixed(0x0061FF) },
    { u"youtube", ThemeColor::fixed(0xFF0033) },
    { u"airdrop", ThemeColor::fixed(0x1A8CFF) },
    { u"messages", ThemeColor::fixed(0x34C759) },
    { u"mail", ThemeColor::fixed(0x1E90FF) },
} };

constexpr std::array<quint32, 8> kFallbackTints { 0x2F7CF6, 0x7C5CFA, 0xE5487F, 0xEE6B2E, 0x0FA3C2,
    0x0E9F86, 0xF09B12, 0x5865F2 };

// The face the interface's text is set in, named as the font database knows it. The
// application's font may name an alias ("Sans Serif", the toolkit's default) or a face
// that isn't installed; left so, each size and weight is matched on its own, and a bold
// figure could land in another family (a serif) than the text beside it. Resolved once
// for each application font, at the regular weight, every size and weight then asks for
// the same installed family, and a missing weight is made from it rather than taken from
// another face.
QString interfaceFamily(const QFont &appFont)
{
    thread_local QString key;
    thread_local QString family;
    if (family.isEmpty() || key != appFont.key()) {
        key = appFont.key();
        QFont regular = appFont;
        regular.setWeight(QFont::Normal);
        regular.setStyleHint(QFont::SansSerif);
        family = QFontInfo(regular).family();
    }
    return family;
}

QFont sizedFont(qreal size, QFont::Weight weight)
{
    QFont font = QApplication::font();
    if (const QString family = interfaceFamily(font); !family.isEmpty())
        font.setFamilies({ family });
    font.setStyleHint(QFont::SansSerif);
    // One design point is one logical pixel. Whole sizes are set in pixels; a
    // fractional size goes through points at the screen's logical resolution, which
    // lands on the same pixel size without rounding it away.
    if (qFuzzyCompare(size, qRound(size)) || !qGuiApp || !QGuiApplication::primaryScreen()) {
        font.setPixelSize(qMax(1, qRound(size)));
    } else {
        const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        font.setPointSizeF(size * 72.0 / (dpi > 0 ? dpi : 96.0));
    }
    font.setWeight(weight);
    return font;
}

} // namespace

QFont Theme::roundedFont(qreal size, QFont::Weight weight) { return sizedFont(size, weight); }
QFont Theme::plainFont(qreal size, QFont::Weight weight) { return sizedFont(size, weight); }
QFont Theme::titleFont() { return roundedFont(26, QFont::Bold); }
QFont Theme::sectionFont() { return roundedFont(15, QFont::DemiBold); }
QFont Theme::bodyFont() { return plainFont(13); }
QFont Theme::captionFont() { return plainFont(11.5); }

QFont Theme::monospacedDigits(QFont font)
{
    // The interface faces (DejaVu Sans, Cantarell, Noto Sans) draw their digits at one
    // width already; hinting full so the figures do not shimmer while they count.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

ThemeColor Theme::categoryColor(FileCategory category)
{
    switch (category.value()) {
    case FileCategory::images:
        return ThemeColor::pair(0x7C5CFA, 0x9D85FF);
    case FileCategory::videos:
        return ThemeColor::pair(0xE5487F, 0xFF7AA6);
    case FileCategory::music:
        return ThemeColor::pair(0xF09B12, 0xFFB940);
    case FileCategory::documents:
        return ThemeColor::pair(0x2F7CF6, 0x67A3FF);
    case FileCategory::archives:
        return ThemeColor::pair(0xEE6B2E, 0xFF925E);
    case FileCategory::apps:
        return ThemeColor::pair(0x0FA3C2, 0x4FD0EA);
    case FileCategory::other:
        break;
    }
    return ThemeColor::pair(0x8C9A96, 0x6F7C78);
}

ThemeColor Theme::cleanupColor(CleanupKind kind)
{
    switch (kind.value()) {
    case CleanupKind::duplicates:
        return ThemeColor::pair(0x7C5CFA, 0x9D85FF);
    case CleanupKind::oldInstallers:
        return ThemeColor::pair(0xEE6B2E, 0xFF925E);
    case CleanupKind::forgottenDownloads:
        return ThemeColor::pair(0x2F7CF6, 0x67A3FF);
    case CleanupKind::oldScreenshots:
        return ThemeColor::pair(0xE5487F, 0xFF7AA6);
    case CleanupKind::bigOldVideos:
        return ThemeColor::pair(0xD9443A, 0xFF6B60);
    case CleanupKind::unusedApps:
        return ThemeColor::pair(0x0FA3C2, 0x4FD0EA);
    case CleanupKind::largeFiles:
        break;
    }
    return ThemeColor::pair(0xF09B12, 0xFFB940);
}

int Theme::sourceFallbackIndex(const QString &kind)
{
    quint64 hash = 0;
    for (const char32_t scalar : kind.toUcs4())
        hash = hash * 31u + quint64(scalar);
    return int(hash % kFallbackTints.size());
}

ThemeColor Theme::sourceColor(const QString &kind)
{
    for (const SourceTint &row : kSourceTints) {
        if (kind == QStringView(row.kind))
            return row.color;
    }
    return ThemeColor::fixed(kFallbackTints[size_t(sourceFallbackIndex(kind))]);
}

Appearance Theme::appearanceOf(const QWidget *widget)
{
    const QList<QPointer<QWidget>> &owners = ownAppearances();
    if (!owners.isEmpty()) {
        for (const QWidget *w = widget; w; w = w->parentWidget()) {
            if (owners.contains(w)) {
                const QVariant own = w->property(kAppearanceProperty);
                if (own.isValid())
                    return own.toString() == u"dark" ? Appearance::dark : Appearance::light;
            }
            if (w->isWindow())
                break;
        }
    }
    return applicationAppearance();
}

Appearance Theme::applicationAppearance()
{
    if (g_override)
        return *g_override;
    if (!qGuiApp)
        return Appearance::light;
    return DesktopSettings::instance().prefersDark() ? Appearance::dark : Appearance::light;
}

std::optional<Appearance> Theme::applicationOverride() { return g_override; }

void Theme::setApplicationOverride(std::optional<Appearance> appearance)
{
    g_override = appearance;
    refreshApplicationPalette();
}

void Theme::setWindowAppearance(QWidget *window, std::optional<Appearance> appearance)
{
    if (!window)
        return;
    QList<QPointer<QWidget>> &owners = ownAppearances();
    owners.removeIf([window](const QPointer<QWidget> &w) { return w.isNull() || w == window; });
    if (appearance)
        owners.append(window);
    if (appearance) {
        window->setProperty(kAppearanceProperty,
            *appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light"));
        window->setPalette(palette(*appearance));
    } else {
        window->setProperty(kAppearanceProperty, QVariant());
        window->setPalette(QPalette());
    }
    window->update();
}

QPalette Theme::palette(Appearance a)
{
    QPalette p;
    const auto set = [&p, a](QPalette::ColorRole role, ThemeColor color) {
        p.setColor(QPalette::All, role, color.resolve(a));
    };
    set(QPalette::Window, background);
    set(QPalette::WindowText, text);
    set(QPalette::Base, fieldBackground);
    set(QPalette::AlternateBase, fill);
    set(QPalette::ToolTipBase, surfaceRaised);
    set(QPalette::ToolTipText, text);
    set(QPalette::PlaceholderText, textTertiary);
    set(QPalette::Text, text);
    set(QPalette::Button, a == Appearance::dark ? fill : surface);
    set(QPalette::ButtonText, text);
    set(QPalette::BrightText, onAccent);
    set(QPalette::Highlight, accent);
    set(QPalette::HighlightedText, onAccent);
    set(QPalette::Link, accentDeep);
    set(QPalette::LinkVisited, accentDeep);
    const QColor mid = textTertiary.resolve(a);
    p.setColor(QPalette::All, QPalette::Mid, mid);
    p.setColor(QPalette::All, QPalette::Dark, mid.darker(130));
    p.setColor(QPalette::All, QPalette::Light, surfaceRaised.resolve(a));
    p.setColor(QPalette::All, QPalette::Midlight, fill.resolve(a));
    p.setColor(QPalette::All, QPalette::Shadow, QColor(0, 0, 0, 90));
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, textTertiary.resolve(a));
    return p;
}

void Theme::refreshApplicationPalette()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setPalette(palette(applicationAppearance()));
}

void Theme::install()
{
    // Read the desktop's preferences before the application palette is replaced:
    // without a portal, the platform palette is how the desktop says "dark".
    DesktopSettings &desktop = DesktopSettings::instance();
    QApplication::setStyle(new FolbyStyle);
    // Menu entries show an icon only where the interface gives one (the file menu,
    // the share menu); the toolkit's own menus (a text field's Undo, Cut, Paste…)
    // would otherwise take the desktop theme's.
    QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, true);
    QObject::connect(
        &desktop, &DesktopSettings::changed, qApp, [] { refreshApplicationPalette(); });
    refreshApplicationPalette();
}

} // namespace folby
