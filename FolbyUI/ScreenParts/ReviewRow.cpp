/*
 * Lays out one file as a row of tick, picture, names, facts and a reveal button, all filled once
 * from the item in the constructor. The check box holds the tick state: clicks on the row are
 * turned into a toggle of it, and its signal is passed on as the row's own. Preview and the
 * context menu go through the shared model.
 */
#include "FolbyUI/ScreenParts/ReviewRow.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/DataDirectory.h"
#include "FolbyUI/Desktop/ShowInFiles.h"
#include "FolbyUI/FileGrid/FileContextMenu.h"
#include "FolbyUI/Kit/SymbolButton.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/FilePicture.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace folby {

namespace {

// The 44 × 44 picture; a click on it previews the file.
class RowPicture : public QWidget
{
public:
    RowPicture(const FileItem &item, std::function<void()> onClick)
        : m_item(item)
        , m_onClick(std::move(onClick))
    {
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Preview ") + item.displayName());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        FilePicture::paint(p, QRectF(rect()), m_item, 8, this);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press dragged off the picture before release doesn't count. The event isn't handed to
        // QWidget, which would ignore it and let it climb to the row, flipping the tick as well.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    FileItem m_item;
    std::function<void()> m_onClick;
};

} // namespace

QString ReviewRow::dateLine(const FileItem &item, const QDateTime &now)
{
    if (item.lastOpenedAt)
        return QStringLiteral("Opened ") + relativeTimePhrase(item.lastOpenedAt, now);
    return QStringLiteral("Added ") + relativeTimePhrase(item.effectiveAddedAt(), now);
}

QString ReviewRow::tildePath(const QString &path, const QString &home)
{
    // With an empty home the prefix test below would be just "/", and "/srv/a" would become
    // "~/srv/a"; with "/" as home, the root itself would read "~".
    if (home.isEmpty() || home == QStringLiteral("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The slash keeps a sibling with the same beginning out: for the home "/home/me",
    // "/home/me/Music" becomes "~/Music" while "/home/median" stays as it is.
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

ReviewRow::ReviewRow(AppModel &model, FileItem item, bool checked, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_item(std::move(item))
{
    setObjectName(QStringLiteral("review.row"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 5, 6, 5);
    row->setSpacing(12);
    m_check = new QCheckBox;
    m_check->setObjectName(QStringLiteral("review.row.check"));
    m_check->setAccessibleName(QStringLiteral("Select ") + m_item.displayName());
    // Set before the connection below, so the starting state isn't reported as a change by the
    // user.
    m_check->setChecked(checked);
    connect(m_check, &QCheckBox::toggled, this, &ReviewRow::toggled);
    row->addWidget(m_check);
    m_picture = new RowPicture(m_item, [this] { preview(); });
    row->addWidget(m_picture);

    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = new ThemedLabel(m_item.displayName(), Theme::text);
    name->setFont(Theme::plainFont(13, QFont::Medium));
    name->setElideMode(Qt::ElideMiddle);
    name->setMinimumWidth(60);
    names->addWidget(name);
    auto *folder
        = new ThemedLabel(tildePath(m_item.dirPath, DataDirectory::home()), Theme::textTertiary);
    folder->setFont(Theme::plainFont(11));
    folder->setElideMode(Qt::ElideLeft);
    folder->setMinimumWidth(60);
    names->addWidget(folder);
    // The names take the spare width; as they elide and may shrink to 60, a long name doesn't push
    // the facts out of the row.
    row->addLayout(names, 1);

    auto *facts = new QVBoxLayout;
    facts->setSpacing(2);
    // The file's size, as everywhere; what trashing it frees only where that is less by
    // more than a disk block (a sparse or shared file), as the inspector says it, and
    // then labelled so.
    auto *size = new ThemedLabel(ByteFormat::shortString(m_item.size), Theme::text);
    size->setObjectName(QStringLiteral("review.row.size"));
    size->setFont(Theme::monospacedDigits(Theme::plainFont(12.5, QFont::DemiBold)));
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    facts->addWidget(size);
    // Without a private size there is no second line. For a size of 10000, a private size of 5904
    // differs by 4096 and adds nothing; 5903 differs by 4097 and does.
    if (m_item.privateSize && m_item.size - *m_item.privateSize >= 4097) {
        auto *frees = new ThemedLabel(
            QStringLiteral("frees ") + ByteFormat::shortString(m_item.reclaimableSize()),
            Theme::textTertiary);
        frees->setObjectName(QStringLiteral("review.row.frees"));
        frees->setFont(Theme::monospacedDigits(Theme::plainFont(11)));
        frees->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        facts->addWidget(frees);
    }
    auto *date = new ThemedLabel(dateLine(m_item), Theme::textTertiary);
    date->setObjectName(QStringLiteral("review.row.date"));
    date->setFont(Theme::plainFont(11));
    date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    facts->addWidget(date);
    row->addLayout(facts);

    auto *reveal = new SymbolButton(QStringLiteral("magnifyingglass"),
        QStringLiteral("Show ") + m_item.displayName() + QStringLiteral(" in Files"), 11);
    reveal->setObjectName(QStringLiteral("review.row.reveal"));
    reveal->setToolTip(QStringLiteral("Show in Files"));
    const QString path = m_item.path;
    // The lambda holds its own copy of the path, so it doesn't reach back into the row.
    connect(reveal, &QAbstractButton::clicked, this, [path] { ShowInFiles::reveal({ path }); });
    row->addWidget(reveal);
}

bool ReviewRow::isChecked() const { return m_check->isChecked(); }

void ReviewRow::preview() { m_model.setQuickLookURL(m_item.url()); }

void ReviewRow::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() returns at once, so the menu has to live on the heap; it deletes itself on closing,
    // or goes with the row if that is destroyed first.
    auto *menu = new FileContextMenu(m_model, { m_item }, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void ReviewRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Releases that a child widget ignores arrive here too, with the position already mapped to
    // the row.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Toggling the box rather than emitting directly keeps the tick shown and the signal in
        // step.
        m_check->toggle();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace folby
