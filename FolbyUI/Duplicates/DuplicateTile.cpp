/*
 * Paints one copy of a duplicate group on a fixed area of 150 by 145 and reports when the user
 * picks it. The picture, border and text lines are drawn in paintEvent, while the badge is a child
 * widget placed once by the constructor. Whether the copy is the keeper is fixed at construction,
 * so picking a tile changes nothing in it: the click and the menu entry just run the callback, and
 * a new look takes a new tile.
 */
#include "FolbyUI/Duplicates/DuplicateTile.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/DataDirectory.h"
#include "FolbyUI/FileGrid/FileContextMenu.h"
#include "FolbyUI/Kit/Pill.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/ScreenParts/ReviewRow.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/FilePicture.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace folby {

QString DuplicateTile::factsLine(const FileItem &file)
{
    return ByteFormat::shortString(file.size) + QStringLiteral(" \u00B7 ")
        + dayPhrase(file.createdAt ? file.createdAt : file.modifiedAt);
}

DuplicateTile::DuplicateTile(
    AppModel &model, FileItem file, bool isKeeper, std::function<void()> onChoose, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_file(std::move(file))
    , m_isKeeper(isKeeper)
    , m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("duplicates.tile"));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setToolTip(isKeeper ? QStringLiteral("Folby keeps this copy")
                        : QStringLiteral("Click to keep this copy instead"));
    // The constructor's `file` was moved into m_file above, so name and folder must be read from
    // the member.
    setAccessibleName(m_file.name + QStringLiteral(" in ") + m_file.dirPath
        + (isKeeper ? QStringLiteral(", kept") : QStringLiteral(", extra")));
    auto *badge = isKeeper
        ? new Pill(QStringLiteral("Keep"), QStringLiteral("checkmark"), Theme::accent, true, this)
        : new Pill(QStringLiteral("Extra"), QStringLiteral("trash"), Theme::danger, false, this);
    if (!isKeeper) {
        // The wash of red lies on the card's surface instead of on the picture, so
        // the badge reads on a red, white or black photo alike.
        CapsuleText::Look look = badge->look();
        look.fill = extraBadgeFill;
        badge->setLook(look);
    }
    badge->setObjectName(QStringLiteral("duplicates.tile.badge"));
    // Lets a click on the badge land on the tile beneath it.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->adjustSize();
    badge->move(6, 6);
}

void DuplicateTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF picture(0, 0, 150, 104);
    // This opacity also weakens the veil and the border, until it is set back to 1 for the texts.
    if (!m_isKeeper)
        p.setOpacity(0.85);
    FilePicture::paint(p, picture, m_file, 10, this);
    if (!m_isKeeper) {
        // Less saturated: a grey veil over the picture.
        QPainterPath shape;
        shape.addRoundedRect(picture, 10, 10);
        p.fillPath(shape, QColor(128, 128, 128, 60));
    }
    const qreal w = m_isKeeper ? 2.5 : 1.0;
    p.setPen(QPen(Theme::color(m_isKeeper ? Theme::accent : Theme::hairline, this), w));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the outline moves in by half its width to stay inside the
    // picture: 2.5 gives an inset of 1.25 and a radius of 8.75.
    p.drawRoundedRect(picture.adjusted(w / 2, w / 2, -w / 2, -w / 2), 10 - w / 2, 10 - w / 2);
    p.setOpacity(1);

    const QFont folderFont = Theme::plainFont(11, QFont::Medium);
    p.setFont(folderFont);
    p.setPen(Theme::color(Theme::text, this));
    const QString folder = ReviewRow::tildePath(m_file.dirPath, DataDirectory::home());
    // The text positions repeat the sum in sizeHint(): 104 + 6 = 110 here, 110 + 15 + 6 = 131 for
    // the facts. Eliding on the left keeps the innermost folder readable.
    p.drawText(QRectF(0, 110, 150, 15), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(folderFont).elidedText(folder, Qt::ElideLeft, 150));
    const QFont factsFont = Theme::plainFont(10.5);
    p.setFont(factsFont);
    p.setPen(Theme::color(Theme::textTertiary, this));
    p.drawText(QRectF(0, 131, 150, 14), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(factsFont).elidedText(factsLine(m_file), Qt::ElideRight, 150));
}

void DuplicateTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the tile cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onChoose();
}

void DuplicateTile::contextMenuEvent(QContextMenuEvent *event)
{
    // "Keep This One" first, then the menu every file has.
    auto *menu = new FileContextMenu(m_model, { m_file }, this);
    // popup() returns at once, so the menu has to live on the heap and delete itself, taking its
    // child action along.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto *keep = new QAction(QStringLiteral("Keep This One"), menu);
    keep->setObjectName(QStringLiteral("duplicates.keepThisOne"));
    connect(keep, &QAction::triggered, this, [this] { m_onChoose(); });
    // Both insertions go before the same action, which gives the order entry, separator, old first
    // action. With an empty menu this is null, and Qt then appends.
    QAction *first = menu->actions().value(0);
    menu->insertAction(first, keep);
    menu->insertSeparator(first);
    menu->popup(event->globalPos());
}

} // namespace folby
