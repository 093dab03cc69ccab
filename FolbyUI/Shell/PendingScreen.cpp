/*
 * Shows a centred tile, title, detail and note for one kind of screen, fixed at construction, and
 * a destination that may change. The constructor makes the labels mostly empty, and refresh fills
 * them from the destination and the model's counts. It runs after each new destination and after
 * each connected change in the model, and sets everything again each time.
 */
#include "FolbyUI/Shell/PendingScreen.h"

#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QVBoxLayout>

namespace folby {

namespace {

// The note depends only on the kind of screen, so it is set once and refresh leaves it alone.
QString noteFor(DetailScreen screen)
{
    switch (screen) {
    case DetailScreen::library:
        return QStringLiteral("The file browser is not in this build yet.");
    case DetailScreen::searchHome:
        return QStringLiteral("Type in the search field to look through your files.");
    case DetailScreen::home:
        return QStringLiteral("The home dashboard is not in this build yet.");
    default:
        return QStringLiteral("This screen is not in this build yet.");
    }
}

} // namespace

PendingScreen::PendingScreen(DetailScreen screen, AppModel &model, QWidget *parent)
    : DetailScreenWidget(parent)
    , m_screen(screen)
    , m_model(model)
{
    setObjectName(QStringLiteral("screen.") + DetailRouting::screenName(screen));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(12);
    // This stretch and the equal one at the end centre the column vertically.
    column->addStretch(1);
    // Symbol and colour hold only until the first refresh, at the end of the constructor.
    m_tile = new IconTile(QStringLiteral("house"), Theme::accent, 48);
    column->addWidget(m_tile, 0, Qt::AlignHCenter);
    m_title = new ThemedLabel(QString(), Theme::text);
    m_title->setObjectName(QStringLiteral("screenTitle"));
    m_title->setFont(Theme::titleFont());
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    m_detail = new ThemedLabel(QString(), Theme::textSecondary);
    m_detail->setObjectName(QStringLiteral("screenDetail"));
    m_detail->setFont(Theme::bodyFont());
    m_detail->setAlignment(Qt::AlignCenter);
    column->addWidget(m_detail);
    m_note = new ThemedLabel(noteFor(screen), Theme::textTertiary);
    m_note->setFont(Theme::captionFont());
    m_note->setAlignment(Qt::AlignCenter);
    column->addWidget(m_note);
    column->addStretch(1);

    if (screen == DetailScreen::library)
        connect(&model, &AppModel::filesTotalChanged, this, &PendingScreen::refresh);
    // These two are connected for every kind of screen; where a count is not shown, refresh just
    // sets the same texts again.
    connect(&model, &AppModel::filesChanged, this, &PendingScreen::refresh);
    connect(&model, &AppModel::totalCountChanged, this, &PendingScreen::refresh);
    // Must stay last, because it leads to refresh, which uses the tile and both labels. Called
    // from a constructor, it runs this class's version even if a subclass overrides it.
    setDestination(model.selection());
}

void PendingScreen::setDestination(const SidebarItem &destination)
{
    // The base class goes first, since refresh reads the new value back through destination().
    DetailScreenWidget::setDestination(destination);
    refresh();
}

void PendingScreen::refresh()
{
    const SidebarItem &d = destination();
    const DynamicColor tint = d.tint();
    m_tile->setSymbol(d.symbol());
    // rgb() carries the alpha in its top byte and the mask removes it: 0xFF3366CC becomes
    // 0x3366CC.
    m_tile->setColor(ThemeColor::pair(tint.light.rgb() & 0xFFFFFF, tint.dark.rgb() & 0xFFFFFF));
    if (m_screen == DetailScreen::searchHome) {
        m_title->setText(QStringLiteral("Search"));
        m_detail->setText(QStringLiteral(
            "Try \u201cpdfs from last month\u201d or \u201cscreenshots with password\u201d."));
    } else if (m_screen == DetailScreen::library) {
        // A search has no place of its own to name, so its list is headed "Results"; the count is
        // that of the files the model now lists.
        m_title->setText(d.kind() == SidebarItem::search ? QStringLiteral("Results") : d.title());
        m_detail->setText(itemCountPhrase(m_model.files().size()));
    } else {
        m_title->setText(d.title());
        // Home counts the whole library, not the listed files; the remaining screens get an empty
        // detail.
        m_detail->setText(m_screen == DetailScreen::home
                ? itemCountPhrase(m_model.totalCount()) + QStringLiteral(" in your library")
                : QString());
    }
    // The layout skips a hidden label together with its spacing, so an empty detail leaves no
    // double gap above the note.
    m_detail->setVisible(!m_detail->text().isEmpty());
}

} // namespace folby
