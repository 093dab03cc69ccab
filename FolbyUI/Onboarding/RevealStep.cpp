/*
 * Builds the closing page of the first run and keeps it in step with the model. The constructor
 * creates both summaries once, and sync then shows one of them, refills the texts and rebuilds the
 * tiles whenever one of four model signals arrives. The two switches go different ways: the tray
 * switch reads and writes a setting, while the login switch asks the system and shows what it
 * answers. The model is held by reference, so it must outlive the step.
 */
#include "FolbyUI/Onboarding/RevealStep.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/Settings.h"
#include "FolbyUI/Desktop/GlobalHotKey.h"
#include "FolbyUI/Desktop/SystemAccess.h"
#include "FolbyUI/Desktop/TrayHost.h"
#include "FolbyUI/Kit/AppMark.h"
#include "FolbyUI/Kit/BigBytes.h"
#include "FolbyUI/Kit/Divider.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/SwitchToggle.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Onboarding/BigButton.h"
#include "FolbyUI/Onboarding/GlassPanel.h"
#include "FolbyUI/Onboarding/StepTitle.h"
#include "FolbyUI/Onboarding/SwitchRow.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace folby {

namespace {

// What the tray row promises: the global key where Folby could take it.
QString trayText()
{
    return GlobalHotKey::isOffered()
        ? QStringLiteral("Press Shift+Super+Space anywhere to find a file")
        : QStringLiteral("Find a file from ") + TrayHost::quickFindPlace();
}

// The settings key shared by the read, the write and the change handler. Both reads give true as
// the default, so the switch starts on while nothing is stored.
const QString kMenuBar = QStringLiteral("menuBarEnabled");

// One clean-up kind: its tile, title and bytes on a 168 × 128 card.
class KindTile : public QWidget
{
public:
    // Lays out the card from a CleanupCard read only here. The tile does not follow later changes,
    // which is why sync replaces the tiles instead of updating them.
    explicit KindTile(const CleanupCard &card)
    {
        setObjectName(QStringLiteral("reveal.tile.") + card.id());
        setFixedSize(168, 128);
        auto *column = new QVBoxLayout(this);
        // The icon tile carries its own shadow room, so that much is taken off the left and top
        // margins to put its visible edge 16 from the card's edge. The title gets the same amount
        // back as a left margin to line up with it.
        column->setContentsMargins(
            16 - IconTile::shadowMargin, 16 - IconTile::shadowMargin, 16, 16);
        column->setSpacing(0);
        column->addWidget(
            new IconTile(card.kind.symbol(), Theme::cleanupColor(card.kind), 32, false));
        column->addStretch(1);
        auto *title = new ThemedLabel(card.kind.title(), Theme::textSecondary);
        title->setObjectName(QStringLiteral("reveal.tileTitle"));
        // The longest kinds ("Forgotten downloads") take a size smaller rather than lose
        // their end in the 136 points between the card's insets. The room is measured
        // with a little to spare: the painted text can come out a few pixels wider than
        // the measured one.
        QFont font = Theme::plainFont(12.5, QFont::Medium);
        // The limit is 168 - 32 - 8 = 128: a title measured at 130 drops to 11.5, one at 120 stays
        // at 12.5.
        if (QFontMetrics(font).horizontalAdvance(card.kind.title()) > 168 - 2 * 16 - 8)
            font = Theme::plainFont(11.5, QFont::Medium);
        title->setFont(font);
        title->setContentsMargins(IconTile::shadowMargin, 0, 0, 0);
        column->addWidget(title);
        column->addSpacing(10);
        auto *bytes = new BigBytes(card.bytes, 20, Theme::text);
        bytes->setContentsMargins(IconTile::shadowMargin, 0, 0, 0);
        auto *bytesRow = new QHBoxLayout;
        bytesRow->setContentsMargins(IconTile::shadowMargin, 0, 0, 0);
        bytesRow->addWidget(bytes);
        bytesRow->addStretch(1);
        column->addLayout(bytesRow);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset keeps the 1-wide outline inside the widget; on the bare rectangle
        // half of the stroke would be cut off at the edges.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p.fillPath(shape, Theme::color(Theme::surface.withOpacity(0.92), this));
        p.setPen(QPen(Theme::color(Theme::hairline, this), 1));
        p.drawPath(shape);
    }
};

} // namespace

// The order matters at the end: sync uses the summaries, the tile row and the button, so it runs
// once they all exist. It is called directly because the signals report only later changes.
RevealStep::RevealStep(AppModel &model, std::function<void()> finish, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("revealStep"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(26);
    column->addStretch(1);

    // The found summary.
    m_found = new QWidget;
    m_found->setObjectName(QStringLiteral("reveal.found"));
    auto *found = new QVBoxLayout(m_found);
    found->setContentsMargins(0, 0, 0, 0);
    found->setSpacing(26);
    auto *figures = new QVBoxLayout;
    figures->setSpacing(8);
    auto *lead = new ThemedLabel(QStringLiteral("Folby found"), Theme::textSecondary);
    lead->setFont(Theme::roundedFont(15, QFont::Medium));
    figures->addWidget(lead, 0, Qt::AlignHCenter);
    m_bytes = new BigBytes(0, 56, Theme::accent);
    m_bytes->setObjectName(QStringLiteral("reveal.bytes"));
    figures->addWidget(m_bytes, 0, Qt::AlignHCenter);
    m_foundLine = new ThemedLabel({}, Theme::textSecondary);
    m_foundLine->setObjectName(QStringLiteral("reveal.foundLine"));
    m_foundLine->setFont(Theme::plainFont(14));
    figures->addWidget(m_foundLine, 0, Qt::AlignHCenter);
    found->addLayout(figures);
    m_tiles = new QWidget;
    m_tileRow = new QHBoxLayout(m_tiles);
    m_tileRow->setContentsMargins(0, 0, 0, 0);
    m_tileRow->setSpacing(12);
    found->addWidget(m_tiles, 0, Qt::AlignHCenter);
    column->addWidget(m_found);

    // The neat summary.
    m_neat = new QWidget;
    m_neat->setObjectName(QStringLiteral("reveal.neat"));
    auto *neat = new QVBoxLayout(m_neat);
    neat->setContentsMargins(0, 0, 0, 0);
    neat->setSpacing(0); // the mark's shadow room already parts them
    neat->addWidget(new AppMark(72), 0, Qt::AlignHCenter);
    m_neatTitle = new StepTitle({}, {});
    neat->addWidget(m_neatTitle);
    column->addWidget(m_neat);

    // The switches.
    auto *panel = new GlassPanel(18);
    // The panel's width includes its shadow on both sides, so the visible glass is 480 wide.
    panel->setFixedWidth(480 + 2 * GlassPanel::shadowMargin);
    auto *switches = new QVBoxLayout;
    switches->setSpacing(6);
    m_tray = new SwitchRow(QStringLiteral("menubar.arrow.up.rectangle"), Theme::accent,
        QStringLiteral("Quick Find in the tray"), trayText());
    m_tray->toggle()->setObjectName(QStringLiteral("reveal.menuBar"));
    // Without a tray the row explains itself in the secondary text colour. The switch is still
    // connected below, so the choice is stored either way.
    if (!TrayHost::isAvailable()) {
        m_tray->showProblem(TrayHost::noTrayCaption());
        m_tray->problem()->setColor(Theme::textSecondary);
        m_tray->problem()->setObjectName(QStringLiteral("reveal.noTray"));
    }
    // The stored value is shown before toggled is connected, so filling in the switch cannot write
    // the setting.
    m_tray->toggle()->showValue(model.settings().boolValue(kMenuBar, true));
    connect(m_tray->toggle(), &QAbstractButton::toggled, this,
        [this](bool on) { m_model.settings().setValue(kMenuBar, on); });
    // Keeps the switch right when the setting is changed elsewhere. Other keys are ignored.
    connect(&model.settings(), &Settings::changed, this, [this](const QString &key) {
        if (key == kMenuBar)
            m_tray->toggle()->showValue(m_model.settings().boolValue(kMenuBar, true));
    });
    switches->addWidget(m_tray);
    switches->addWidget(new Divider(Theme::hairline, 48));
    m_login = new SwitchRow(QStringLiteral("power"), ThemeColor::pair(0x2F7CF6, 0x67A3FF),
        QStringLiteral("Open Folby at login"),
        QStringLiteral("Keeps your library current and Quick Find ready"));
    m_login->toggle()->setObjectName(QStringLiteral("reveal.openAtLogin"));
    // As with the tray switch, the first value comes before the connection, so opening the page
    // never changes the login item.
    m_login->toggle()->showValue(launchAtLoginEnabled());
    connect(m_login->toggle(), &QAbstractButton::toggled, this, &RevealStep::changeLogin);
    switches->addWidget(m_login);
    panel->contentLayout()->addLayout(switches);
    column->addWidget(panel, 0, Qt::AlignHCenter);

    m_button = new BigButton(QStringLiteral("Start Exploring"));
    m_button->setObjectName(QStringLiteral("reveal.finish"));
    // The callback is copied into the handler and may be empty, in which case a click does
    // nothing.
    connect(m_button, &QAbstractButton::clicked, this, [finish] {
        if (finish)
            finish();
    });
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(&model, &AppModel::cleanupCardsChanged, this, &RevealStep::sync);
    connect(&model, &AppModel::isScanningCleanupChanged, this, &RevealStep::sync);
    connect(&model, &AppModel::totalCountChanged, this, &RevealStep::sync);
    connect(&model, &AppModel::totalBytesChanged, this, &RevealStep::sync);
    sync();
}

// Uses the same test as sync and asks the model afresh, so the answer does not depend on whether
// the widgets have been updated.
bool RevealStep::showsFoundSummary() const { return m_model.reclaimableBytes() >= 1; }

// Refreshes the whole page from the model. Both summaries are filled, including the hidden one, so
// it is current when the visibility flips. Running it repeatedly is harmless because nothing is
// added to what was there before.
void RevealStep::sync()
{
    // A single byte is enough for the found summary; 0 leads to the neat one.
    const qint64 reclaimable = m_model.reclaimableBytes();
    const bool found = reclaimable >= 1;
    const QLocale locale;
    m_found->setVisible(found);
    m_neat->setVisible(!found);
    m_bytes->setBytes(reclaimable);
    m_foundLine->setText(QStringLiteral("you can free, from ")
        + locale.toString(m_model.totalCount())
        + QStringLiteral(" files. Nothing has been touched."));
    // The three largest kinds (the cards come largest first).
    while (QLayoutItem *item = m_tileRow->takeAt(0)) {
        // takeAt hands over the layout item but not its widget, so both are deleted here, the
        // widget first because it is reached through the item. Otherwise old tiles would stay on
        // the page as children of m_tiles.
        delete item->widget();
        delete item;
    }
    m_tileCount = 0;
    for (const CleanupCard &card : m_model.cleanupCards()) {
        // With five cards only the first three get a tile; with two the row holds two and the
        // count is 2.
        if (m_tileCount == 3)
            break;
        m_tileRow->addWidget(new KindTile(card));
        ++m_tileCount;
    }
    // While the clean-up scan is still running, nothing reclaimable may just mean not counted yet,
    // so the title does not call the computer neat until the scan ends.
    m_neatTitle->setTitle(m_model.isScanningCleanup()
            ? QStringLiteral("Adding it all up\u2026")
            : QStringLiteral("Your computer is already neat"));
    m_neatTitle->setSubtitle(locale.toString(m_model.totalCount()) + QStringLiteral(" files, ")
        + ByteFormat::shortString(m_model.totalBytes())
        + QStringLiteral(". Folby keeps an eye out."));
    m_button->setText(found ? QStringLiteral("Start Tidying") : QStringLiteral("Start Exploring"));
    // The accessible name is set from the text each time, or a screen reader could go on
    // announcing the earlier label.
    m_button->setAccessibleName(m_button->text());
    m_button->update();
}

// Passes the choice to the system, then reads the state back instead of relying on the reported
// outcome. If turning it on fails and the system still says off, the switch returns to off and the
// row says why.
void RevealStep::changeLogin(bool on)
{
    const Result<void> outcome = setLaunchAtLogin(on);
    // The switch shows what the system holds now, and says so when that is not the choice.
    const bool actual = launchAtLoginEnabled();
    m_login->toggle()->showValue(actual);
    // Success needs both a good outcome and the wanted state. The empty text clears a problem left
    // by an earlier try.
    if (outcome.isOk() && actual == on) {
        m_login->showProblem({});
        return;
    }
    if (outcome.isOk())
        qCWarning(lcUi) << "first run: open at login" << on << "did not take effect";
    // A failed call shows its own error; a call that reported success without effect has none, so
    // it gets a fixed sentence.
    m_login->showProblem(
        outcome.isOk() ? QStringLiteral("The login item did not change.") : outcome.error());
}

} // namespace folby
