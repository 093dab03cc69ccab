/*
 * Shows one file of a list at a time as a picture, as text or as an icon with its size. The list,
 * the buttons and the arrow keys all lead to go(), which settles the index and calls load();
 * load() clears the old content, has make() run on a thread pool and stores the result for
 * paintEvent() to draw. A generation number drops results for a file that is no longer wanted. An
 * entry may have no local path yet: load() then asks for it with itemWanted and stops, and
 * setItem() starts it again.
 */
#include "FolbyUI/Preview/PreviewWindow.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/FileCategory.h"
#include "FolbyCore/FileItem.h"
#include "FolbyPlatform/ContentFile.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyUI/Kit/ElidedLabel.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Kit/SymbolButton.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/FileIcon.h"
#include "FolbyUI/Thumbnails/ThumbnailMaker.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace folby {

namespace {

// What make() hands back to the window. The kind says which of the other fields counts; a size of
// -1 means there is none to show.
struct Preview
{
    QString kind;
    QImage picture;
    QString text;
    qint64 size = -1;
};

const QSet<QString> &textExtensions()
{
    // Lower case and without the dot, to match the suffix as make() prepares it. The set is built
    // once, on first use, and C++ makes that initialisation safe between worker threads.
    static const QSet<QString> set { QStringLiteral("txt"), QStringLiteral("md"),
        QStringLiteral("csv"), QStringLiteral("log"), QStringLiteral("json"), QStringLiteral("xml"),
        QStringLiteral("yaml"), QStringLiteral("yml"), QStringLiteral("ini"),
        QStringLiteral("conf"), QStringLiteral("py"), QStringLiteral("sh"), QStringLiteral("c"),
        QStringLiteral("cpp"), QStringLiteral("h"), QStringLiteral("js"), QStringLiteral("ts"),
        QStringLiteral("html"), QStringLiteral("css"), QStringLiteral("tsv"), QStringLiteral("rs"),
        QStringLiteral("go"), QStringLiteral("java") };
    return set;
}

// Runs on a pool thread, so it touches no widget and returns a QImage, which may be used outside
// the GUI thread. It tries text, then a picture, and ends with the icon, so there is a result for
// every path.
Preview make(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (textExtensions().contains(ext)) {
        ContentFile file(path);
        // Reads no more than the head, so a huge log costs no more than a short one.
        const QByteArray head
            = file.isOpen() ? file.readHead(PreviewWindow::textBytes) : QByteArray();
        // An empty or unreadable file, or one with a zero byte, is not shown as text despite its
        // extension; it goes on to the picture attempt.
        if (!head.isEmpty() && !head.contains('\0')) {
            // The head may end inside a multi-byte character. The decoder keeps state and holds
            // such a tail back, so no replacement character appears at the end.
            QStringDecoder utf8(QStringDecoder::Utf8);
            return { QStringLiteral("text"), {}, utf8(head) };
        }
    }
    QImage picture = ThumbnailMaker::make(path, ext, PreviewWindow::pictureSide);
    if (!picture.isNull())
        return { QStringLiteral("picture"), picture, {} };
    const QFileInfo info(path);
    return { QStringLiteral("icon"), {}, {}, info.exists() ? info.size() : -1 };
}

// Fills in only what the path itself tells, without reading the disk, because paintEvent() calls
// this on every repaint of the icon.
FileItem itemFor(const QString &path)
{
    FileItem f;
    f.path = path;
    f.name = QFileInfo(path).fileName();
    f.ext = QFileInfo(path).suffix().toLower();
    f.category = FileCategory::classify(f.ext, false);
    return f;
}

} // namespace

PreviewWindow::PreviewWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("previewWindow"));
    setAccessibleName(QStringLiteral("Preview"));
    // Closing only hides the window; the object and its list remain and can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The window itself takes the keyboard: Space, Esc and the arrows mean the same
    // whatever was clicked last.
    setFocusPolicy(Qt::StrongFocus);
    resize(900, 700);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    // Pushes the bar to the bottom and leaves the space above it free for paintEvent().
    column->addStretch(1);
    auto *bar = new QHBoxLayout;
    m_previous
        = new SymbolButton(QStringLiteral("chevron.left"), QStringLiteral("Previous"), 14, this);
    m_previous->setObjectName(QStringLiteral("preview.previous"));
    m_previous->setToolTip(QStringLiteral("Previous"));
    m_next = new SymbolButton(QStringLiteral("chevron.right"), QStringLiteral("Next"), 14, this);
    m_next->setObjectName(QStringLiteral("preview.next"));
    m_next->setToolTip(QStringLiteral("Next"));
    // Clicked, never focused: a focused button would take Space and the arrows.
    m_previous->setFocusPolicy(Qt::NoFocus);
    m_next->setFocusPolicy(Qt::NoFocus);
    // A long name is shortened in the middle, so the window never widens for it.
    m_name = new ElidedLabel(QString(), Theme::text, Qt::ElideMiddle, this);
    m_name->setObjectName(QStringLiteral("preview.name"));
    m_name->setFont(Theme::plainFont(13, QFont::DemiBold));
    m_position = new ThemedLabel(QString(), Theme::textSecondary, this);
    m_position->setObjectName(QStringLiteral("preview.position"));
    // Digits of equal width keep the label from shifting as the numbers change.
    m_position->setFont(Theme::monospacedDigits(Theme::plainFont(12)));
    bar->addWidget(m_previous);
    bar->addWidget(m_next);
    bar->addSpacing(8);
    bar->addWidget(m_name, 1);
    bar->addWidget(m_position);
    column->addLayout(bar);
    connect(m_previous, &QAbstractButton::clicked, this, [this] { go(m_index - 1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { go(m_index + 1); });
}

void PreviewWindow::setItems(const QList<QUrl> &urls, int index)
{
    m_urls = urls;
    // No valid index equals -1, so go() loads even when the new list opens at the index that was
    // on show before.
    m_index = -1;
    go(index);
}

void PreviewWindow::go(int index)
{
    // Must come before the clamp: an empty list would give it an upper bound of -1, below the
    // lower one, which std::clamp does not allow.
    if (m_urls.isEmpty())
        return;
    index = std::clamp(index, 0, int(m_urls.size()) - 1);
    // Stepping past an end stops here: on the last of 5 files, index 5 is clamped to 4, which is
    // already on show, so nothing reloads.
    if (index == m_index)
        return;
    m_index = index;
    m_position->setText(QLocale().toString(index + 1) + QStringLiteral(" of ")
        + QLocale().toString(qsizetype(m_urls.size())));
    m_previous->setEnabled(index > 0);
    m_next->setEnabled(index + 1 < m_urls.size());
    load();
}

void PreviewWindow::setItem(int index, const QUrl &url)
{
    // An index outside the present list is ignored, and an unchanged URL does not start the load
    // again.
    if (index < 0 || index >= m_urls.size() || m_urls.at(index) == url)
        return;
    m_urls[index] = url;
    // An entry that is not on show is only stored; go() loads it when the user gets there.
    if (index == m_index)
        load();
}

void PreviewWindow::load()
{
    // Raised before the early return below, so a late result for the previous file is dropped even
    // when this one has no path yet.
    const quint64 generation = ++m_generation;
    // The old content goes at once, so it never stands above the new name. This kind matches
    // neither picture nor text, so paintEvent() draws the file's icon meanwhile.
    m_kind = QStringLiteral("loading");
    m_picture = {};
    m_text.clear();
    update();
    const QString path = m_urls.at(m_index).toLocalFile();
    setWindowTitle(QFileInfo(path).fileName());
    m_name->setText(QFileInfo(path).fileName());
    if (path.isEmpty()) {
        // A file of the list whose record is not read yet: shown once it is.
        emit itemWanted(m_index);
        return;
    }
    QPointer<PreviewWindow> self(this);
    onResult(this, ThreadPools::runUserInitiated([path] { return make(path); }),
        [self, generation](const Preview &p) {
            // The pointer is tested first, since the generation cannot be read from a window that
            // has been deleted.
            if (!self || generation != self->m_generation)
                return;
            self->m_kind = p.kind;
            self->m_picture = p.picture;
            self->m_text = p.text;
            self->m_size = p.size;
            self->update();
        });
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        go(m_index - 1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        go(m_index + 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PreviewWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Sent however the window is closed, by key or by its frame, since both arrive at this event.
    emit closed();
}

void PreviewWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), Theme::color(Theme::background, this));
    // The wider bottom margin leaves room for the bar: a window of 900 by 700 gives an area of 852
    // by 612.
    const QRectF area = QRectF(rect()).adjusted(24, 24, -24, -64);
    if (m_kind == u"picture" && !m_picture.isNull()) {
        QSizeF size = m_picture.size();
        // Pictures are only ever scaled down: in an area of 852 by 612, one of 1704 by 612 is
        // drawn at 852 by 306, while one of 400 by 300 keeps its size.
        if (size.width() > area.width() || size.height() > area.height())
            size.scale(area.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(area.center());
        p.drawImage(target, m_picture);
    } else if (m_kind == u"text") {
        // A tenth of the width stays free on each side, so an area 852 wide gives a page of 681.6.
        const QRectF page = area.adjusted(area.width() * 0.1, 0, -area.width() * 0.1, 0);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::color(Theme::surface, this));
        p.drawRoundedRect(page, 8, 8);
        p.setPen(Theme::color(Theme::text, this));
        QFont mono(QStringLiteral("DejaVu Sans Mono"));
        mono.setPixelSize(12);
        p.setFont(mono);
        // Wraps inside words too, so long lines without spaces stay on the page; text below its
        // lower edge is clipped.
        p.drawText(page.adjusted(16, 14, -16, -14),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, m_text);
    } else if (m_index >= 0 && m_index < m_urls.size()) {
        const FileItem item = itemFor(m_urls.at(m_index).toLocalFile());
        // At most 160, and less when the window is too small for that.
        const qreal side = std::min<qreal>(160, std::min(area.width(), area.height()));
        QRectF icon(0, 0, side, side);
        // Raised by 20 to balance the line of text beneath it.
        icon.moveCenter(area.center() - QPointF(0, 20));
        FileIcon::of(item).paint(&p, icon.toRect());
        // While a file loads, m_size still holds the value of an earlier one, so the size is drawn
        // only once an icon result has arrived.
        if (m_kind == u"icon") {
            p.setPen(Theme::color(Theme::textSecondary, this));
            p.setFont(Theme::plainFont(13));
            p.drawText(QRectF(area.left(), icon.bottom() + 12, area.width(), 24), Qt::AlignHCenter,
                m_size >= 0 ? ByteFormat::shortString(m_size) : QString());
        }
    }
}

} // namespace folby
