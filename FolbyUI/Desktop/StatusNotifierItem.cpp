/*
 * Publishes a tray icon on the session bus and announces it to the tray's watcher. The constructor
 * registers the D-Bus types, attaches an ItemAdaptor, exports the object, takes a bus name and
 * then sends that name to the watcher. From then on the host drives it: property reads are
 * answered from the item's current title and icon, and the host's calls come out as signals of
 * StatusNotifierItem. A new icon is not sent along; NewIcon tells the host to read it again.
 */
#include "FolbyUI/Desktop/StatusNotifierItem.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Logging.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QtEndian>

#include <atomic>

namespace folby::sni {

// One picture of the icon as the item's IconPixmap carries it: width, height and ARGB32
// pixels in network byte order (D-Bus type (iiay)).
struct IconPixmap
{
    int width = 0;
    int height = 0;
    QByteArray bytes;
};

// The order written here sets the D-Bus signature: int, int and byte array give (iiay). Reordering
// the fields would break hosts that read the property.
QDBusArgument &operator<<(QDBusArgument &argument, const IconPixmap &pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

// Reads the fields in the order the writer puts them. Registering the type with QtDBus needs both
// operators.
const QDBusArgument &operator>>(const QDBusArgument &argument, IconPixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

QList<IconPixmap> pixmapsOf(const QIcon &icon)
{
    QList<IconPixmap> pixmaps;
    for (const int side : { 16, 22, 24, 32, 48, 64 }) {
        const QImage image
            = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        // Takes the size from the image, not from `side`: an icon may give a smaller pixmap than
        // asked for, and the header must agree with the bytes.
        IconPixmap pixmap { image.width(), image.height(), {} };
        // Four bytes a pixel: 22 by 22 takes 1936.
        pixmap.bytes.resize(qsizetype(image.width()) * image.height() * 4);
        auto *out = reinterpret_cast<quint32 *>(pixmap.bytes.data());
        // ARGB32 holds each pixel as a 32-bit number in the machine's own byte order, so it is
        // swapped where needed: opaque red, 0xffff0000, must go out as the bytes ff ff 00 00. Rows
        // are fetched one at a time and written without gaps.
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        pixmaps << pixmap;
    }
    return pixmaps;
}

} // namespace folby::sni

// Stands outside the namespaces, as the macro requires.
Q_DECLARE_METATYPE(folby::sni::IconPixmap)

namespace folby {

namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");

// The item's interface on the bus: its properties, and what the host may call.
class ItemAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<folby::sni::IconPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)

public:
    // The item is parent as well as data source: QtDBus finds adaptors among the exported object's
    // children, and the item deletes this one, so m_item stays valid for the adaptor's use.
    explicit ItemAdaptor(StatusNotifierItem *item)
        : QDBusAbstractAdaptor(item)
        , m_item(item)
    { }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return DataDirectory::bundleID(); }
    QString title() const { return m_item->title(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return QString(); }
    // Drawn afresh in all sizes at each read, so the host gets the icon set last.
    QList<sni::IconPixmap> iconPixmap() const { return sni::pixmapsOf(m_item->icon()); }
    bool itemIsMenu() const { return false; }

public slots:
    // The slot names are the method names the host calls on the bus, capitals included; renaming
    // one breaks that call.
    void Activate(int x, int y) { emit m_item->activated(QPoint(x, y)); }
    void SecondaryActivate(int x, int y) { emit m_item->secondaryActivated(QPoint(x, y)); }
    void ContextMenu(int x, int y) { emit m_item->contextMenuRequested(QPoint(x, y)); }
    // Accepts the call and does nothing, so a host that scrolls gets a normal reply instead of an
    // unknown-method error.
    void Scroll(int, const QString &) { }

signals:
    void NewIcon();
    void NewTitle();
    void NewStatus(const QString &status);

private:
    StatusNotifierItem *m_item;
};

} // namespace

QString StatusNotifierItem::watcherService()
{
    return QStringLiteral("org.kde.StatusNotifierWatcher");
}
QString StatusNotifierItem::watcherPath() { return QStringLiteral("/StatusNotifierWatcher"); }
QString StatusNotifierItem::watcherInterface()
{
    return QStringLiteral("org.kde.StatusNotifierWatcher");
}

StatusNotifierItem::StatusNotifierItem(const QString &title, const QIcon &icon, QObject *parent)
    : QObject(parent)
    , m_title(title)
    , m_icon(icon)
{
    static std::atomic<int> made { 0 };
    // Both the structure and its list must be known to QtDBus before the object is exported, or
    // IconPixmap can't be sent.
    qDBusRegisterMetaType<sni::IconPixmap>();
    qDBusRegisterMetaType<QList<sni::IconPixmap>>();
    // Created before registerObject(), which exports the adaptors. It exists even when publishing
    // fails.
    new ItemAdaptor(this);
    // Process and running number keep names apart: the second item made by process 4321 is
    // org.kde.StatusNotifierItem-4321-2.
    m_service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(++made);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcUi) << "tray: no session bus for the tray item";
        return;
    }
    // The object goes up before the name is taken, so whoever sees the name finds the object
    // behind it.
    if (!bus.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcUi) << "tray: the tray item's object can't be published:"
                        << bus.lastError().message();
        return;
    }
    if (!bus.registerService(m_service)) {
        qCWarning(lcUi) << "tray: the tray item's name can't be taken:"
                        << bus.lastError().message();
        // Takes back the half that worked. m_published stays false, so the destructor has nothing
        // to undo.
        bus.unregisterObject(kItemPath);
        return;
    }
    m_published = true;
    // A watcher that restarts (the panel restarting) forgets its items: register again.
    auto *watcher = new QDBusServiceWatcher(
        watcherService(), bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this,
        &StatusNotifierItem::registerWithWatcher);
    // The service watcher reports only watchers that appear from now on; one already running has
    // to be told here.
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem()
{
    if (!m_published)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Reverse of publishing: the name goes first, so it never stands without its object.
    bus.unregisterService(m_service);
    bus.unregisterObject(kItemPath);
}

void StatusNotifierItem::setIcon(const QIcon &icon)
{
    // Stored before the signal, since the host answers NewIcon by reading the property.
    m_icon = icon;
    if (auto *adaptor = findChild<ItemAdaptor *>())
        emit adaptor->NewIcon();
}

void StatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService(), watcherPath(),
        watcherInterface(), QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    // Asked without waiting: the GUI thread never blocks on the bus.
    auto *pending
        = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), this);
    // With `this` as context and parent, an item destroyed before the answer comes gets no
    // callback. An error is just logged; the next try comes when a watcher appears on the bus.
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        if (pending->isError())
            qCWarning(lcUi) << "tray: the tray didn't take Folby's icon:"
                            << pending->error().message();
        else
            qCInfo(lcUi) << "tray: Folby's icon registered with the tray as" << m_service;
    });
}

} // namespace folby

#include "StatusNotifierItem.moc"
