/*
 * Turns a symbol name into a tinted picture. A name is looked up among the shapes drawn here and
 * then in the registry of Adwaita icons, whose SVGs are read into memory in one go, by preload()
 * on a thread or by the first look-up that needs them. rendererFor() keeps a parsed SVG for each
 * source, and pixmap() keeps the finished pictures, with paint() and icon() built on top of it.
 * The shared state has no lock, so apart from the loading thread, which touches none of it, the
 * calls belong on the GUI thread.
 */
#include "FolbyUI/Theme/Symbols.h"

#include "FolbyCore/Logging.h"
#include "FolbyUI/Theme/CachedLayer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace folby {

namespace {

// Symbol name → Adwaita symbolic icon name (the file is NAME-symbolic.svg).
const std::pair<const char16_t *, const char16_t *> kRegistry[] = {
    { u"app", u"application-x-executable" },
    { u"app.badge.checkmark", u"system-software-install" },
    { u"app.dashed", u"application-x-executable" },
    { u"archivebox", u"package-x-generic" },
    { u"arrow.clockwise", u"view-refresh" },
    { u"arrow.down.circle", u"folder-download" },
    { u"arrow.down.to.line", u"go-bottom" },
    { u"arrow.right", u"go-next" },
    { u"arrow.triangle.2.circlepath", u"emblem-synchronizing" },
    { u"arrow.turn.down.right", u"go-jump" },
    { u"arrow.up.arrow.down", u"view-sort-ascending" },
    { u"arrow.up.forward.app", u"send-to" },
    { u"arrow.uturn.backward", u"edit-undo" },
    { u"arrow.uturn.backward.circle", u"edit-undo" },
    { u"bell", u"notifications-disabled" },
    { u"bolt", u"thunderbolt" },
    { u"bubble.left.and.text.bubble.right", u"chat-message-new" },
    { u"building.columns", u"network-workgroup" },
    { u"calendar", u"x-office-calendar" },
    { u"camera.viewfinder", u"applets-screenshooter" },
    { u"character.cursor.ibeam", u"insert-text" },
    { u"checkmark", u"object-select" },
    { u"checkmark.circle.fill", u"emblem-ok" },
    { u"checkmark.seal", u"emblem-default" },
    { u"checkmark.shield.fill", u"security-high" },
    { u"chevron.down", u"pan-down" },
    { u"chevron.left", u"pan-start" },
    { u"chevron.left.forwardslash.chevron.right", u"applications-engineering" },
    { u"chevron.right", u"pan-end" },
    { u"chevron.up", u"pan-up" },
    { u"circle", u"radio" },
    { u"clock", u"document-open-recent" },
    { u"clock.arrow.circlepath", u"document-revert" },
    { u"command", u"input-keyboard" },
    { u"creditcard", u"auth-smartcard" },
    { u"doc", u"text-x-generic" },
    { u"doc.on.doc", u"edit-copy" },
    { u"doc.richtext", u"x-office-document" },
    { u"doc.text", u"x-office-document" },
    { u"doc.text.magnifyingglass", u"edit-find-replace" },
    { u"doc.zipper", u"package-x-generic" },
    { u"dot.radiowaves.left.and.right", u"network-wireless" },
    { u"ellipsis", u"view-more-horizontal" },
    { u"envelope", u"mail-unread" },
    { u"exclamationmark.triangle.fill", u"dialog-warning" },
    { u"externaldrive", u"drive-harddisk" },
    { u"externaldrive.badge.icloud", u"folder-remote" },
    { u"eye", u"view-reveal" },
    { u"eye.slash", u"view-conceal" },
    { u"film", u"camera-video" },
    { u"film.stack", u"video-x-generic" },
    { u"folder", u"folder" },
    { u"folder.badge.plus", u"folder-new" },
    { u"gamecontroller", u"input-gaming" },
    { u"gearshape", u"emblem-system" },
    { u"globe", u"web-browser" },
    { u"globe.asia.australia", u"web-browser" },
    { u"hand.point.up.left", u"input-mouse" },
    { u"house", u"user-home" },
    { u"info.circle", u"dialog-information" },
    { u"internaldrive", u"drive-harddisk-system" },
    { u"iphone", u"phone-apple-iphone" },
    { u"key", u"dialog-password" },
    { u"key.horizontal", u"dialog-password" },
    { u"line.3.horizontal", u"open-menu" },
    { u"link", u"insert-link" },
    { u"list.bullet", u"view-list-bullet" },
    { u"lock.fill", u"changes-prevent" },
    { u"lock.shield", u"channel-secure" },
    { u"magnifyingglass", u"system-search" },
    { u"menubar.arrow.up.rectangle", u"focus-legacy-systray" },
    { u"menubar.dock.rectangle", u"focus-top-bar" },
    { u"message", u"chat-message-new" },
    { u"moon", u"weather-clear-night" },
    { u"music.note", u"audio-x-generic" },
    { u"music.note.list", u"folder-music" },
    { u"note.text", u"accessories-text-editor" },
    { u"number", u"input-dialpad" },
    { u"number.circle", u"input-dialpad" },
    { u"paintpalette", u"applications-graphics" },
    { u"paperplane", u"document-send" },
    { u"pause", u"media-playback-pause" },
    { u"pause.circle", u"media-playback-pause" },
    { u"pencil", u"document-edit" },
    { u"pencil.and.outline", u"document-edit" },
    { u"person.text.rectangle", u"x-office-address-book" },
    { u"phone", u"call-start" },
    { u"phone.bubble", u"phone" },
    { u"photo", u"image-x-generic" },
    { u"photo.on.rectangle", u"emblem-photos" },
    { u"pin", u"view-pin" },
    { u"play", u"media-playback-start" },
    { u"play.circle", u"media-playback-start" },
    { u"play.rectangle", u"video-x-generic" },
    { u"plus", u"list-add" },
    { u"plus.rectangle.on.folder", u"folder-new" },
    { u"power", u"system-shutdown" },
    { u"questionmark.folder", u"folder-visiting" },
    { u"record.circle", u"media-record" },
    { u"rectangle.on.rectangle", u"x-office-presentation" },
    { u"scalemass", u"drive-multidisk" },
    { u"shippingbox", u"package-x-generic" },
    { u"sidebar.left", u"sidebar-show" },
    { u"sidebar.right", u"sidebar-show-right" },
    { u"sparkle", u"starred" },
    { u"sparkle.magnifyingglass", u"system-search" },
    { u"sparkles", u"starred" },
    { u"sparkles.rectangle.stack.fill", u"folder-saved-search" },
    { u"square.and.arrow.up", u"emblem-shared" },
    { u"square.grid.2x2", u"view-app-grid" },
    { u"square.grid.3x3", u"view-grid" },
    { u"square.on.square", u"edit-copy" },
    { u"square.stack.3d.up", u"emblem-documents" },
    { u"sun.max", u"weather-clear" },
    { u"tablecells", u"x-office-spreadsheet" },
    { u"text.alignleft", u"format-justify-left" },
    { u"text.magnifyingglass", u"edit-find" },
    { u"text.viewfinder", u"format-text-plaintext" },
    { u"trash", u"user-trash" },
    { u"wand.and.stars", u"starred" },
    { u"xmark", u"window-close" },
    { u"xmark.circle.fill", u"edit-clear" },
};

// Shapes the icon theme has no match for, drawn here on the same 16-unit grid: the
// theme's nearest icons read as something else (a sun for "system appearance", a
// wrench for sliders, a caret for a diagonal arrow, a magnifier for a filter, a faint
// field of dots for a grid of tiles).
const std::pair<const char16_t *, const char16_t *> kOwnShapes[] = {
    { u"arrow.up.right", u"<path d='M5 3h8v8h-1.75V6L4.2 13.05 2.95 11.8 10 4.75H5z'/>" },
    { u"circle.lefthalf.filled",
        u"<path fill-rule='evenodd' d='M8 1a7 7 0 1 0 0 14A7 7 0 0 0 8 1zm0 1.5a5.5 5.5 0 0 1 0 "
        u"11z'/>" },
    { u"line.3.horizontal.decrease.circle",
        u"<path fill-rule='evenodd' d='M8 1a7 7 0 1 0 0 14A7 7 0 0 0 8 1zm0 1.5a5.5 5.5 0 1 1 0 11 "
        u"5.5 5.5 0 0 1 0-11z'/>"
        u"<path d='M4.25 5.1h7.5v1.4h-7.5zM5.5 7.3h5v1.4h-5zM6.9 9.5h2.2v1.4H6.9z'/>" },
    { u"square.grid.2x2",
        u"<rect x='1.5' y='1.5' width='5.5' height='5.5' rx='1.3'/><rect x='9' y='1.5' width='5.5' "
        u"height='5.5' rx='1.3'/>"
        u"<rect x='1.5' y='9' width='5.5' height='5.5' rx='1.3'/><rect x='9' y='9' width='5.5' "
        u"height='5.5' rx='1.3'/>" },
    { u"slider.horizontal.3",
        u"<path d='M1 3h14v1.5H1zM1 7.25h14v1.5H1zM1 11.5h14V13H1z'/>"
        u"<circle cx='5' cy='3.75' r='2.25'/><circle cx='11' cy='8' r='2.25'/>"
        u"<circle cx='6.5' cy='12.25' r='2.25'/>" },
};

// Wraps each bare shape in a 16 × 16 SVG document, once, at the first call. The shapes name no
// fill and so come out black, which does not matter because pixmap() replaces the colour.
const QHash<QString, QByteArray> &ownShapes()
{
    static const QHash<QString, QByteArray> map = [] {
        QHash<QString, QByteArray> m;
        for (const auto &[symbol, body] : kOwnShapes)
            m.insert(QString::fromUtf16(symbol),
                "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 "
                "16'>"
                    + QString::fromUtf16(body).toUtf8() + "</svg>");
        return m;
    }();
    return map;
}

// The table as a hash, built at the first call. Initialising a function's static is thread-safe,
// and the map is const afterwards.
const QHash<QString, QString> &registry()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const auto &[symbol, icon] : kRegistry)
            m.insert(QString::fromUtf16(symbol), QString::fromUtf16(icon));
        return m;
    }();
    return map;
}

// The theme's symbolic SVGs found under the data folders, and the registry's read into
// memory: the GUI thread draws symbols without reading a file (a read waits on the disk
// while it is busy, and a painted list then stalls for that long).
struct SymbolFiles
{
    // Holds every symbolic icon found, also those the registry doesn't name.
    QHash<QString, QString> paths; // icon name → SVG path
    QHash<QString, QByteArray> contents; // icon name → its SVG, for the registry's icons
};

// Any thread: reads the files only.
std::shared_ptr<const SymbolFiles> loadSymbolFiles(const QStringList &icons)
{
    auto files = std::make_shared<SymbolFiles>();
    // The order of the roots matters, as the first file found for a name wins: folders from the
    // data locations come before the fixed system path.
    QStringList roots = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
        QStringLiteral("icons/Adwaita/scalable"), QStandardPaths::LocateDirectory);
    roots << QStringLiteral("/usr/share/icons/Adwaita/scalable");
    const QString suffix = QStringLiteral("-symbolic.svg");
    for (const QString &root : std::as_const(roots)) {
        QDirIterator it(
            root, { QStringLiteral("*") + suffix }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // "folder-symbolic.svg" without its 13-character suffix is "folder", the form the
            // registry uses.
            const QString name = it.fileName().chopped(suffix.size());
            // Also skips the files met a second time when the fixed path is among the located
            // folders.
            if (!files->paths.contains(name))
                files->paths.insert(name, path);
        }
    }
    if (files->paths.isEmpty())
        qCWarning(lcUi) << "symbols: no Adwaita symbolic icons found under" << roots;
    // An icon without a path gets no entry in contents, so looking it up there later gives empty
    // data.
    for (const QString &icon : icons) {
        const QString path = files->paths.value(icon);
        QFile file(path);
        // One that can't be read is reported where it is drawn.
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
            files->contents.insert(icon, file.readAll());
    }
    return files;
}

// Several symbols may share an icon, as "pause" and "pause.circle" do; going through a set makes
// the loader read such a file once.
QStringList registryIcons()
{
    const QList<QString> icons = registry().values();
    return QSet<QString>(icons.begin(), icons.end()).values();
}

// What the look-ups share. Either loading or files is set once a load has begun; symbolFiles()
// moves the result from the first to the second.
struct Index
{
    // Set once a load was started away from the GUI thread (Symbols::preload()).
    std::shared_future<std::shared_ptr<const SymbolFiles>> loading;
    std::shared_ptr<const SymbolFiles> files;
    // Keyed by SVG path, or by "own:" and the symbol for a shape drawn here. A null entry marks an
    // SVG that could not be parsed.
    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    // Symbols already warned about, so that a list repainting a missing one doesn't fill the log.
    QSet<QString> reported;
};

Index &index()
{
    // Never deleted, so no destructor tears the renderers down while the process exits.
    static Index *i = new Index;
    return *i;
}

// The first call may block, on the loading thread or on the disk; later ones return the kept
// result. The reference holds until reset().
const SymbolFiles &symbolFiles()
{
    Index &i = index();
    if (!i.files) {
        // Waits for a load under way (at start-up, before the first symbol is drawn);
        // without one, reads here.
        i.files = i.loading.valid() ? i.loading.get() : loadSymbolFiles(registryIcons());
        // Drops the future, since files now holds the result.
        i.loading = {};
    }
    return *i.files;
}

// Gives the parsed SVG of a symbol, or null when there is none to draw. The index owns the
// renderer, so the pointer must not be kept across reset().
QSvgRenderer *rendererFor(const QString &symbol)
{
    Index &i = index();
    // Own shapes go first: "square.grid.2x2" is also in the registry, yet the shape from this
    // table is the one drawn.
    const auto own = ownShapes().constFind(symbol);
    if (own != ownShapes().constEnd()) {
        const QString key = QStringLiteral("own:") + symbol;
        auto found = i.renderers.constFind(key);
        if (found != i.renderers.constEnd())
            return found->get();
        auto renderer = std::make_shared<QSvgRenderer>(*own);
        i.renderers.insert(key, renderer);
        return renderer.get();
    }
    const QString path = Symbols::filePath(symbol);
    // Reached again at every paint of such a symbol, since pixmap() keeps nothing for it; hence
    // the check before warning.
    if (path.isEmpty()) {
        if (!i.reported.contains(symbol)) {
            i.reported.insert(symbol);
            qCWarning(lcUi) << "symbols: no icon for" << symbol;
        }
        return nullptr;
    }
    // Keyed by path, so symbols that share an icon share one renderer.
    auto found = i.renderers.constFind(path);
    if (found != i.renderers.constEnd())
        return found->get();
    // Parsed from the bytes in memory; the path serves only as the key and in the warning. An icon
    // that could not be read gives empty data and fails the check below.
    auto renderer
        = std::make_shared<QSvgRenderer>(symbolFiles().contents.value(Symbols::iconName(symbol)));
    if (!renderer->isValid()) {
        if (!i.reported.contains(symbol)) {
            i.reported.insert(symbol);
            qCWarning(lcUi) << "symbols: unreadable SVG" << path;
        }
        renderer.reset();
    }
    // Stored even when null, so a broken SVG is parsed once and later calls get null straight from
    // the hash.
    i.renderers.insert(path, renderer);
    return renderer.get();
}

} // namespace

QStringList Symbols::names()
{
    QStringList all = registry().keys() + ownShapes().keys();
    all.sort();
    return all;
}

// Asks the two tables only, so it neither reads files nor waits for them. A known symbol may still
// have no icon on this system.
bool Symbols::isKnown(const QString &symbol)
{
    return registry().contains(symbol) || ownShapes().contains(symbol);
}

// Own shapes need no file and are tested first; for the rest the answer may wait for the icon
// folders to be read.
bool Symbols::resolves(const QString &symbol)
{
    return ownShapes().contains(symbol) || !filePath(symbol).isEmpty();
}

QString Symbols::iconName(const QString &symbol) { return registry().value(symbol); }

// Empty for an unknown symbol, for one that exists only as an own shape, and for an icon the theme
// folders lack.
QString Symbols::filePath(const QString &symbol)
{
    const QString icon = iconName(symbol);
    if (icon.isEmpty())
        return {};
    return symbolFiles().paths.value(icon);
}

void Symbols::preload()
{
    Index &i = index();
    // A second call does nothing while a load is under way or its result is in use.
    if (i.files || i.loading.valid())
        return;
    // A process that quits at once (a second start) waits for the load rather than
    // tear down what it uses under it.
    struct Loader
    {
        std::thread thread;
        ~Loader()
        {
            if (thread.joinable())
                thread.join();
        }
    };
    // Being static, its destructor runs at process exit and joins the thread; destroying a thread
    // that is still joinable would end the process through std::terminate().
    static Loader loader;
    if (loader.thread.joinable())
        loader.thread.join(); // one started before a reset()
    std::promise<std::shared_ptr<const SymbolFiles>> promise;
    // The future is in place before the thread starts, so a symbol drawn right after this call
    // waits for the load instead of reading the files a second time.
    i.loading = promise.get_future().share();
    // The promise is moved in because it can't be copied, and the lambda is mutable so that it can
    // be set. The icon list is made on the calling thread and handed over as a copy.
    loader.thread = std::thread([promise = std::move(promise), icons = registryIcons()]() mutable {
        try {
            promise.set_value(loadSymbolFiles(icons));
        } catch (...) {
            // An exception leaving the thread's function would end the process. Stored here, it is
            // thrown again where symbolFiles() asks for the result.
            promise.set_exception(std::current_exception());
        }
    });
}

namespace {

// The pictures handed out, by what they were drawn for: a grid paints one for every
// cell, and its name written out as a text key costs more than the copy.
struct Drawn
{
    QString symbol;
    // The side in device pixels, after rounding.
    int pixels;
    QRgb color;
    // Kept beside the pixels because the ratio is part of the picture: 16 at ratio 2 and 32 at
    // ratio 1 both have 32 pixels but differ in drawn size.
    qreal dpr;
    friend bool operator==(const Drawn &, const Drawn &) = default;
};

// Mixes the same four fields that operator== compares, so equal keys hash alike, as QHash
// requires.
size_t qHash(const Drawn &d, size_t seed = 0)
{
    return qHashMulti(seed, d.symbol, d.pixels, d.color, d.dpr);
}

QHash<Drawn, QPixmap> &drawnSymbols()
{
    static QHash<Drawn, QPixmap> drawn;
    return drawn;
}

} // namespace

// Looks in the hash of finished pictures, then in QPixmapCache through cachedLayer(), and renders
// the SVG only when both miss. Without a renderer the result is a null pixmap, which callers must
// test for.
QPixmap Symbols::pixmap(const QString &symbol, qreal side, const QColor &color, qreal dpr)
{
    // A side of 15 at ratio 1.5 is 22.5 device pixels and becomes 23, so the layer is drawn 23 /
    // 1.5, about 15.33, units wide. A tiny side still gets one pixel.
    const Drawn wanted { symbol, qMax(1, qRound(side * dpr)), color.rgba(), dpr };
    QHash<Drawn, QPixmap> &known = drawnSymbols();
    if (const auto it = known.constFind(wanted); it != known.cend())
        return it.value();
    QSvgRenderer *renderer = rendererFor(symbol);
    if (!renderer)
        return {};
    // Drawn at a whole number of device pixels.
    const qreal drawn = wanted.pixels / dpr;
    // The colour goes in as eight hex digits with its alpha, opaque red as ffff0000. cachedLayer()
    // adds the size and ratio itself.
    const QString key = QStringLiteral("folby-symbol:%1:%2")
                            .arg(symbol)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'));
    const QPixmap made = cachedLayer(key, QSizeF(drawn, drawn), dpr, [&](QPainter &p) {
        // Keep the SVG's aspect ratio, centred in the square.
        QSizeF size = renderer->defaultSize();
        // An SVG that states no size is taken to be on the 16-unit grid.
        if (size.isEmpty())
            size = QSizeF(16, 16);
        // A 16 × 8 drawing in a square of 32 becomes 32 × 16 and is placed 8 down.
        size.scale(drawn, drawn, Qt::KeepAspectRatio);
        const QRectF target(
            (drawn - size.width()) / 2, (drawn - size.height()) / 2, size.width(), size.height());
        renderer->render(&p, target);
        // Tint: keep the shape's coverage, replace its colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, drawn, drawn), color);
    });
    // A few sizes and colours of a few dozen symbols: kept, within a bound.
    constexpr qsizetype keptAtMost = 512;
    // When full, the whole hash is emptied rather than one entry picked. Pictures still in
    // QPixmapCache come back without being rendered again.
    if (known.size() >= keptAtMost)
        known.clear();
    if (!made.isNull())
        known.insert(wanted, made);
    return made;
}

// Draws the symbol in the largest square that fits, centred in the rect. An empty rect or a symbol
// without a picture draws nothing.
void Symbols::paint(
    QPainter &painter, const QRectF &rect, const QString &symbol, const QColor &color)
{
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A magnified painter gets a picture with more pixels: ratio 2 under a scale of 1.5 asks for
    // ratio 3, so 16 units give 48 pixels. A scale below 1 counts as 1.
    const qreal transformScale = qMax(painter.transform().m11(), painter.transform().m22());
    const QPixmap pm = pixmap(symbol, side, color, scale * qMax(1.0, transformScale));
    if (pm.isNull())
        return;
    // The target keeps the asked side and the source is the whole pixmap, which absorbs the
    // rounding to whole pixels in pixmap().
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawPixmap(target, pm, QRectF(pm.rect()));
}

// Made at ratio 1, so the icon offers 16, 24 and 32 real pixels and Qt picks among them. A symbol
// that can't be drawn gives a null icon.
QIcon Symbols::icon(const QString &symbol, const QColor &color)
{
    QIcon icon;
    for (const qreal side : { 16.0, 24.0, 32.0 }) {
        const QPixmap pm = pixmap(symbol, side, color, 1.0);
        if (!pm.isNull())
            icon.addPixmap(pm);
    }
    return icon;
}

// Forgets the files, renderers and pictures, so the next symbol reads the theme again. A load
// still running is not stopped: its result is dropped, and the next preload() or process exit
// joins the thread.
void Symbols::reset()
{
    index() = Index {};
    drawnSymbols().clear();
    // Needed because cachedLayer() would otherwise return the old pictures under the same keys. It
    // empties the cache for the whole application, not just for symbols.
    QPixmapCache::clear();
}

} // namespace folby
