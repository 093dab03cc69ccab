#include "FolbyUI/Desktop/DesktopSettings.h"

#include "FolbyCore/Logging.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace folby {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
const QString kInterfaceNs = QStringLiteral("org.gnome.desktop.interface");
const QString kAnimations = QStringLiteral("enable-animations");

std::optional<bool> envFlag(const char *name, const char *on, const char *off)
{
    const QByteArray value = qgetenv(name).trimmed().toLower();
    if (value == on)
        return true;
    if (value == off)
        return false;
    return std::nullopt;
}

// The portal wraps values in one or two variants depending on the method and version.
QVariant unwrap(QVariant value)
{
    for (int i = 0; i < 3; ++i) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto arg = value.value<QDBusArgument>();
            if (arg.currentType() == QDBusArgument::VariantType)
                value = qdbus_cast<QDBusVariant>(arg).variant();
            else
                break;
        } else
            break;
    }
    return value;
}

} // namespace

DesktopSettings &DesktopSettings::instance()
{
    static DesktopSettings *settings = new DesktopSettings; // lives as long as the process
    return *settings;
}

DesktopSettings::DesktopSettings()
{
    // The palette the platform gave the application before Folby set its own.
    // qGuiApp is a plain cast: a core-only application (a benchmark, a tool) has no palette.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_paletteDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    m_envDark = envFlag("FOLBY_COLOR_SCHEME", "dark", "light");
    m_envReduceMotion = envFlag("FOLBY_REDUCE_MOTION", "1", "0");
    if (!m_envDark || !m_envReduceMotion)
        followPortal();
}

void DesktopSettings::followPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The bus matches the signal's arguments to the slot's parameter types by name, and
    // refuses the connection while QDBusVariant's name is not yet registered.
    qRegisterMetaType<QDBusVariant>();
    // The connection follows the portal's name to whichever process owns it, also one
    // started later by the first Read below.
    if (!bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
            SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        qCWarning(lcUi) << "desktop portal: cannot follow setting changes:"
                        << bus.lastError().message();
    // A portal that restarts (the desktop's session restarting it, an update) may answer
    // differently without saying so in a change signal: read its values again whenever
    // its name gets a new owner.
    auto *owner
        = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(owner, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        qCInfo(lcUi) << "desktop portal: a new portal took the name; reading its settings again";
        m_changedKeys.clear();
        readPortal();
    });
    readPortal();
}

void DesktopSettings::readPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const std::pair<QString, QString> keys[]
        = { { kAppearance, kColorScheme }, { kInterfaceNs, kAnimations } };
    for (const auto &[ns, key] : keys) {
        QDBusMessage call
            = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        call << ns << key;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, ns, key](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                QDBusPendingReply<QVariant> reply = *w;
                if (reply.isError()) {
                    // No portal, or the key is unknown to it: the fallback stands.
                    qCDebug(lcUi) << "desktop portal: no" << ns << key << reply.error().name();
                    return;
                }
                // A change signalled while the read was on its way is newer than its answer.
                if (!m_changedKeys.contains(ns + u'/' + key))
                    apply(ns, key, unwrap(reply.argumentAt<0>()));
            });
    }
}

void DesktopSettings::onSettingChanged(
    const QString &ns, const QString &key, const QDBusVariant &value)
{
    m_changedKeys.insert(ns + u'/' + key);
    apply(ns, key, unwrap(value.variant()));
}

void DesktopSettings::apply(const QString &ns, const QString &key, const QVariant &value)
{
    const bool darkBefore = prefersDark();
    const bool motionBefore = reduceMotion();
    if (ns == kAppearance && key == kColorScheme) {
        // 1 prefers dark, 2 prefers light, 0 states no preference.
        const uint scheme = value.toUInt();
        m_portalDark = scheme == 1 ? std::optional<bool>(true)
            : scheme == 2          ? std::optional<bool>(false)
                                   : std::nullopt;
    } else if (ns == kInterfaceNs && key == kAnimations) {
        m_portalReduceMotion = !value.toBool();
    } else {
        return;
    }
    if (darkBefore != prefersDark() || motionBefore != reduceMotion())
        emit changed();
}

bool DesktopSettings::prefersDark() const
{
    if (m_envDark)
        return *m_envDark;
    if (m_portalDark)
        return *m_portalDark;
    return m_paletteDark;
}

bool DesktopSettings::reduceMotion() const
{
    if (m_testReduceMotion)
        return *m_testReduceMotion;
    if (m_envReduceMotion)
        return *m_envReduceMotion;
    return m_portalReduceMotion.value_or(false);
}

void DesktopSettings::overrideReduceMotion(std::optional<bool> reduce)
{
    const bool before = reduceMotion();
    m_testReduceMotion = reduce;
    if (before != reduceMotion())
        emit changed();
}

} // namespace folby
