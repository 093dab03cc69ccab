/*
 * Shows what the library is doing and offers the quick actions below it. Two methods bring the
 * widgets up to date: sync() reads the model for the status line, the indicator and the pause and
 * refresh buttons, while syncAppearance() reads the stored setting for the appearance button.
 * Clicks do not restyle the buttons directly; they change the model or the settings, whose signals
 * lead back to these two methods. The quick-settings panel deletes itself, so it is held through a
 * guarded pointer.
 */
#include "FolbyUI/Sidebar/SidebarFooter.h"

#include "FolbyCore/Settings.h"
#include "FolbyUI/Kit/ElidedLabel.h"
#include "FolbyUI/Kit/WorkingDots.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Sidebar/FooterButton.h"
#include "FolbyUI/Sidebar/QuickSettings.h"
#include "FolbyUI/Sidebar/SidebarStatus.h"
#include "FolbyUI/Theme/AppearanceSetting.h"
#include "FolbyUI/Theme/Theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

// The 18-wide box in front of the status: working dots while work runs, else a dot
// (quiet while paused).
class ActivityIndicator : public QWidget
{
public:
    // The dots are placed by hand because the box has no layout: 3 above, 8 high and 3 below make
    // up the height of 14.
    ActivityIndicator()
    {
        setObjectName(u"sidebarActivity"_s);
        setFixedSize(18, 14);
        m_dots = new WorkingDots(this);
        m_dots->setObjectName(u"sidebarWorkingDots"_s);
        m_dots->setGeometry(0, 3, 18, 8);
    }
    void setIndicator(SidebarStatus::Indicator indicator)
    {
        // The indicator is stored as well as applied, because paintEvent needs it to choose
        // between the dot's colours and no dot.
        m_indicator = indicator;
        m_dots->setVisible(indicator == SidebarStatus::Indicator::working);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The WorkingDots child is visible now, and a dot painted here would show behind it.
        if (m_indicator == SidebarStatus::Indicator::working)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::color(
            m_indicator == SidebarStatus::Indicator::paused ? Theme::textTertiary : Theme::accent,
            this));
        // Centred in the box: 6 + 6 + 6 is the width of 18, and 4 + 6 + 4 the height of 14.
        p.drawEllipse(QRectF(6, 4, 6, 6));
    }

private:
    WorkingDots *m_dots;
    SidebarStatus::Indicator m_indicator = SidebarStatus::Indicator::idle;
};

QString appearanceSymbol(AppearanceSetting look)
{
    switch (look.value()) {
    case AppearanceSetting::light:
        return u"sun.max"_s;
    case AppearanceSetting::dark:
        return u"moon"_s;
    case AppearanceSetting::system:
        break;
    }
    return u"circle.lefthalf.filled"_s;
}

} // namespace

SidebarFooter::SidebarFooter(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(u"sidebarFooter"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 12);
    column->setSpacing(10);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(7);
    m_indicator = new ActivityIndicator;
    statusRow->addWidget(m_indicator);
    m_status = new ElidedLabel(QString(), Theme::textSecondary, Qt::ElideRight);
    m_status->setObjectName(u"sidebarStatus"_s);
    m_status->setFont(Theme::monospacedDigits(Theme::plainFont(11.5, QFont::Medium)));
    // With the Ignored policy a long status cannot widen the sidebar; the label takes the width
    // left over and elides its text.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_status->setFixedHeight(m_status->fontMetrics().height());
    statusRow->addWidget(m_status, 1);
    column->addLayout(statusRow);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    m_quick = new FooterButton(u"slider.horizontal.3"_s, u"Quick settings"_s);
    m_quick->setObjectName(u"footer.quickSettings"_s);
    // The appearance and pause buttons start blank, since their symbol and help depend on state;
    // the two sync calls at the end of the constructor fill them in.
    m_appearance = new FooterButton(QString(), QString());
    m_appearance->setObjectName(u"footer.appearance"_s);
    m_pause = new FooterButton(QString(), QString());
    m_pause->setObjectName(u"footer.pause"_s);
    m_refresh = new FooterButton(u"arrow.clockwise"_s, u"Refresh library"_s);
    m_refresh->setObjectName(u"footer.refresh"_s);
    m_settings = new FooterButton(u"gearshape"_s, u"All settings (Ctrl+,)"_s);
    m_settings->setObjectName(u"footer.settings"_s);
    // The name for assistive technology leaves out the shortcut that the help text carries.
    m_settings->setAccessibleName(u"All settings"_s);
    m_settings->setHoverEffect(false);
    for (FooterButton *b : { m_quick, m_appearance, m_pause, m_refresh })
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_settings);
    column->addLayout(buttons);

    connect(m_quick, &QAbstractButton::clicked, this, &SidebarFooter::toggleQuickSettings);
    connect(m_appearance, &QAbstractButton::clicked, this, &SidebarFooter::cycleAppearance);
    connect(m_pause, &QAbstractButton::clicked, this, [this] { m_model.togglePause(); });
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_model.rescan(); });
    connect(m_settings, &QAbstractButton::clicked, this, [this] { openAllSettings(this); });

    // The signals in this list must all have the same pointer type, or the loop does not compile;
    // a signal with other parameters needs its own connect.
    for (auto signal : { &AppModel::pausedChanged, &AppModel::isIndexingChanged,
             &AppModel::indexedFoundChanged, &AppModel::ocrDoneChanged, &AppModel::ocrTotalChanged,
             &AppModel::totalBytesChanged, &AppModel::totalCountChanged,
             &AppModel::indexingProblemChanged, &AppModel::passedOverChanged })
        connect(&model, signal, this, &SidebarFooter::sync);
    connect(&model, &AppModel::appearanceTickChanged, this, &SidebarFooter::syncAppearance);
    // The signal reports every key that changes, so the others are filtered out. This catches an
    // appearance stored elsewhere, not only by the button here.
    connect(&model.settings(), &Settings::changed, this, [this](const QString &key) {
        if (key == AppearanceSetting::key)
            syncAppearance();
    });
    // Signals only report later changes, so the first state is read here, after all the widgets
    // exist.
    sync();
    syncAppearance();
}

QuickSettings *SidebarFooter::quickSettings() const { return m_popover.data(); }

QString SidebarFooter::statusText() const { return m_status->text(); }

void SidebarFooter::sync()
{
    const SidebarStatus status = SidebarStatus::of(m_model);
    m_status->setText(status.text());
    // The member is a plain QWidget because ActivityIndicator is local to this source file. The
    // constructor assigns nothing else to it, which is what makes the cast valid.
    static_cast<ActivityIndicator *>(m_indicator)->setIndicator(status.indicator());
    const bool paused = m_model.paused();
    m_pause->setSymbol(paused ? u"play"_s : u"pause"_s);
    m_pause->setHelp(paused ? u"Resume scanning"_s : u"Pause scanning"_s);
    // Spins during any indexing, not just a run started with this button.
    m_refresh->setSpinning(m_model.isIndexing());
}

void SidebarFooter::syncAppearance()
{
    const AppearanceSetting look = AppearanceSetting::stored(m_model.settings());
    m_appearance->setSymbol(appearanceSymbol(look));
    m_appearance->setHelp(u"Appearance: "_s + look.title());
}

void SidebarFooter::cycleAppearance()
{
    // The save has to come before the tick: the tick's change signal runs syncAppearance, which
    // reads the stored value and would otherwise show the old look.
    AppearanceSetting::stored(m_model.settings()).next().save(m_model.settings());
    m_model.setAppearanceTick(m_model.appearanceTick() + 1);
}

void SidebarFooter::toggleQuickSettings()
{
    // A panel that still exists is closed and no new one is opened. The pointer becomes null once
    // the panel is deleted, so the next call builds a fresh one.
    if (m_popover) {
        m_popover->close();
        return;
    }
    m_popover = QuickSettings::popUp(m_model, m_quick);
    // Each panel is a new object, so the connection is made again at every opening.
    connect(m_popover, &QuickSettings::settingsRequested, this, [this] { openAllSettings(this); });
}

void SidebarFooter::openAllSettings(QWidget *from)
{
    // The action is looked up by object name among the descendants of the widget's window, so
    // renaming the action breaks this path. Without a match nothing happens.
    if (QWidget *window = from->window())
        if (auto *command = window->findChild<QAction *>(u"command.settings"_s))
            command->trigger();
}

void SidebarFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), Theme::color(Theme::hairline, this));
}

} // namespace folby
