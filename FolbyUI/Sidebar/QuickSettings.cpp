/*
 * Builds the popover with the quick settings and opens it above a button. The constructor creates
 * the controls, connects them and then fills them. Clicks write to the settings, the model or the
 * desktop's login entry; sync() copies the settings and the model back into the controls, after
 * some clicks directly and otherwise through the change signals, so these controls show the state
 * read back and not the last click. The login switch stays outside sync() and is read from
 * Autostart.
 */
#include "FolbyUI/Sidebar/QuickSettings.h"

#include "FolbyCore/AutoNameMode.h"
#include "FolbyCore/Settings.h"
#include "FolbyUI/Desktop/Autostart.h"
#include "FolbyUI/Desktop/Compositor.h"
#include "FolbyUI/Kit/Divider.h"
#include "FolbyUI/Kit/SegmentedControl.h"
#include "FolbyUI/Kit/SwitchToggle.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/AppearanceSetting.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace folby {

namespace {
// Set on a popover shown where no compositor runs: it paints square corners.
constexpr char kSquareCorners[] = "folbySquareCorners";
} // namespace

namespace {

// Read with a default of true in sync(), so the switch is on until something is stored.
const QString kMenuBarEnabled = u"menuBarEnabled"_s;

// "All Settings…" with a gear, in the deep accent.
class SettingsLink : public QAbstractButton
{
public:
    SettingsLink()
    {
        setText(u"All Settings\u2026"_s);
        setAccessibleName(u"All Settings\u2026"_s);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    // The glyph is 14 wide and the text starts at 20, so 22 more than the rounded-up text width
    // leaves 2 to spare at the end.
    QSize sizeHint() const override
    {
        return QSize(
            qCeil(QFontMetricsF(Theme::plainFont(12.5, QFont::Medium)).horizontalAdvance(text()))
                + 22,
            20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = Theme::color(Theme::accentDeep, this);
        Symbols::paint(p, QRectF(0, 3, 14, 14), u"gearshape"_s, c);
        p.setFont(Theme::plainFont(12.5, QFont::Medium));
        p.setPen(c);
        p.drawText(QRectF(20, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

ThemedLabel *groupTitle(const QString &text)
{
    auto *label = new ThemedLabel(text, Theme::textSecondary);
    label->setFont(Theme::plainFont(11.5, QFont::Medium));
    return label;
}

QWidget *divider()
{
    auto *line = new Divider;
    line->setObjectName(u"divider"_s);
    return line;
}

} // namespace

QuickSettings::QuickSettings(AppModel &model, QWidget *parent)
    : QFrame(parent)
    , m_model(model)
{
    setObjectName(u"quickSettings"_s);
    setAccessibleName(u"Quick settings"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    // The panel takes its size from its content, 300 wide whatever its texts need (a
    // fixed width of the panel's own would give way to the content's narrower hint).
    column->setSizeConstraint(QLayout::SetFixedSize);
    // On a vertical column a strut sets a minimum width: 300 less the margins of 16 on both sides
    // is 268.
    column->addStrut(panelWidth - 16 - 16);

    auto *title = new ThemedLabel(u"Quick settings"_s, Theme::text);
    title->setObjectName(u"quickSettings.title"_s);
    title->setFont(Theme::plainFont(13, QFont::DemiBold));
    column->addWidget(title);

    // Appearance.
    auto *appearanceGroup = new QVBoxLayout;
    appearanceGroup->setSpacing(6);
    appearanceGroup->addWidget(groupTitle(u"Appearance"_s));
    auto *appearanceTrack = new SegmentedControl(SegmentedControl::Look::popover);
    appearanceTrack->setObjectName(u"quickSettings.appearance"_s);
    appearanceTrack->setAccessibleName(u"Appearance"_s);
    // Each button's id is the value of its setting, so a click's id converts straight back to a
    // setting and sync() can find the button to check.
    m_appearance = new QButtonGroup(this);
    const std::pair<AppearanceSetting, QString> looks[] = {
        { AppearanceSetting::system, u"circle.lefthalf.filled"_s },
        { AppearanceSetting::light, u"sun.max"_s },
        { AppearanceSetting::dark, u"moon"_s },
    };
    for (const auto &[look, symbol] : looks) {
        QAbstractButton *segment = appearanceTrack->addSegment(look.title(), symbol);
        segment->setObjectName(u"quickSettings.appearance."_s + look.rawValue());
        m_appearance->addButton(segment, int(look.value()));
    }
    appearanceGroup->addWidget(appearanceTrack);
    column->addLayout(appearanceGroup);
    connect(m_appearance, &QButtonGroup::idClicked, this, [this](int id) {
        const AppearanceSetting choice(static_cast<AppearanceSetting::Value>(id));
        choice.save(m_model.settings()); // stores, then applies at once
        // Raised after the save, because appearanceTickChanged runs sync(), which reads the stored
        // appearance.
        m_model.setAppearanceTick(m_model.appearanceTick() + 1);
    });

    // Auto-name.
    auto *autoNameGroup = new QVBoxLayout;
    autoNameGroup->setSpacing(6);
    autoNameGroup->addWidget(groupTitle(u"Auto-name screenshots"_s));
    auto *autoNameTrack = new SegmentedControl(SegmentedControl::Look::popover);
    autoNameTrack->setObjectName(u"quickSettings.autoName"_s);
    autoNameTrack->setAccessibleName(u"Auto-name screenshots"_s);
    m_autoName = new QButtonGroup(this);
    m_autoName->setExclusive(false); // an unknown stored mode checks no segment
    for (const AutoNameMode mode : AutoNameMode::allCases()) {
        QAbstractButton *segment = autoNameTrack->addSegment(mode.title());
        segment->setObjectName(u"quickSettings.autoName."_s + mode.rawValue());
        m_autoName->addButton(segment, int(mode.value()));
    }
    autoNameGroup->addWidget(autoNameTrack);
    m_explanation = new ThemedLabel(QString(), Theme::textTertiary);
    m_explanation->setObjectName(u"quickSettings.autoNameExplanation"_s);
    m_explanation->setFont(Theme::plainFont(11));
    m_explanation->setWordWrap(true);
    autoNameGroup->addWidget(m_explanation);
    column->addLayout(autoNameGroup);
    // Without exclusivity a click can uncheck the current segment or leave two checked; sync()
    // then sets every segment from the stored mode.
    connect(m_autoName, &QButtonGroup::idClicked, this, [this](int id) {
        m_model.setAutoNameMode(AutoNameMode(static_cast<AutoNameMode::Value>(id)));
        sync();
    });

    column->addWidget(divider());

    // Switch rows.
    auto *rows = new QVBoxLayout;
    rows->setSpacing(10);
    // Adds a line with glyph, label and switch, and returns the switch for the caller to connect.
    // The name only forms the object name; the text goes to both the label and the switch.
    auto addRow = [&](const QString &name, const QString &symbol, const QString &text) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *glyph = new SymbolGlyph(symbol, 14, Theme::textSecondary);
        glyph->setMargin(2);
        row->addWidget(glyph);
        auto *label = new ThemedLabel(text, Theme::text);
        label->setFont(Theme::plainFont(12.5));
        row->addWidget(label);
        row->addStretch(1);
        auto *toggle = new SwitchToggle(text, SwitchToggle::Size::compact);
        toggle->setObjectName(u"quickSettings."_s + name);
        row->addWidget(toggle);
        rows->addLayout(row);
        return toggle;
    };
    m_menuBar = addRow(u"menuBar"_s, u"menubar.arrow.up.rectangle"_s, u"Quick Find in the tray"_s);
    m_login = addRow(u"openAtLogin"_s, u"power"_s, u"Open at login"_s);
    m_loginError = new ThemedLabel(QString(), Theme::danger);
    m_loginError->setObjectName(u"quickSettings.openAtLoginError"_s);
    m_loginError->setFont(Theme::plainFont(11));
    m_loginError->setWordWrap(true);
    // A hidden widget takes no room in the layout, so the rows stay evenly spaced until a login
    // change fails.
    m_loginError->hide();
    rows->addWidget(m_loginError);
    m_pause = addRow(u"pause"_s, u"pause.circle"_s, u"Pause scanning"_s);
    column->addLayout(rows);
    // clicked comes from the user and not from setChecked(), so sync() can set the switches
    // without writing anything back.
    connect(m_menuBar, &QAbstractButton::clicked, this,
        [this](bool on) { m_model.settings().setValue(kMenuBarEnabled, on); });
    connect(m_login, &QAbstractButton::clicked, this, &QuickSettings::setOpenAtLogin);
    connect(m_pause, &QAbstractButton::clicked, this, [this] {
        m_model.togglePause();
        sync();
    });

    column->addWidget(divider());

    m_allSettings = new SettingsLink;
    m_allSettings->setObjectName(u"quickSettings.allSettings"_s);
    column->addWidget(m_allSettings);
    connect(m_allSettings, &QAbstractButton::clicked, this, &QuickSettings::settingsRequested);

    // The login entry is read once, now; the rest follows the settings and the model.
    m_login->setChecked(Autostart::isEnabled());
    // Only these three keys show in the panel; a change of any other leaves it alone.
    connect(&m_model.settings(), &Settings::changed, this, [this](const QString &key) {
        if (key == AppearanceSetting::key || key == kMenuBarEnabled
            || key == AutoNameMode::settingsKey())
            sync();
    });
    connect(&m_model, &AppModel::pausedChanged, this, &QuickSettings::sync);
    connect(&m_model, &AppModel::appearanceTickChanged, this, &QuickSettings::sync);
    sync();
}

// Null for a raw value that names no appearance.
QAbstractButton *QuickSettings::appearanceSegment(const QString &rawValue) const
{
    const auto choice = AppearanceSetting::fromRawValue(rawValue);
    return choice ? m_appearance->button(int(choice->value())) : nullptr;
}

QAbstractButton *QuickSettings::autoNameSegment(const QString &rawValue) const
{
    const auto mode = AutoNameMode::fromRawValue(rawValue);
    return mode ? m_autoName->button(int(mode->value())) : nullptr;
}

QLabel *QuickSettings::autoNameExplanation() const { return m_explanation; }

// Only reads the settings and the model, so it can run after any change and as often as needed.
void QuickSettings::sync()
{
    const Settings &settings = m_model.settings();
    const AppearanceSetting look = AppearanceSetting::stored(settings);
    m_appearance->button(int(look.value()))->setChecked(true);

    // The segment whose raw value is stored; none for any other text. The explanation
    // reads the mode as the rest of the system does (Suggest for anything unknown).
    const QString stored = settings.stringValue(AutoNameMode::settingsKey(), u"suggest"_s);
    // With an unknown stored text such as "abc", exact is empty and all segments end up unchecked,
    // while the explanation below is still filled in. With nothing stored, the default text is
    // looked up instead.
    const auto exact = AutoNameMode::fromRawValue(stored);
    for (QAbstractButton *b : m_autoName->buttons())
        b->setChecked(exact && m_autoName->id(b) == int(exact->value()));
    m_explanation->setText(AutoNameMode::current(settings).explanation());

    m_menuBar->setChecked(settings.boolValue(kMenuBarEnabled, true));
    m_pause->setChecked(m_model.paused());
}

// If the change fails, the switch returns to the state the desktop reports and the error shows
// below it; a later success clears the text and hides the label.
void QuickSettings::setOpenAtLogin(bool on)
{
    const Result<void> outcome = Autostart::setEnabled(on);
    // What the switch shows is what the desktop will do: read back after the change.
    m_login->setChecked(Autostart::isEnabled());
    m_loginError->setText(outcome.isOk() ? QString() : outcome.error());
    m_loginError->setVisible(!outcome.isOk());
}

void QuickSettings::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Theme::appearanceOf(this);
    // Rounded, but square on a popover that nothing composites (its transparent
    // corners would show black).
    const qreal radius = property(kSquareCorners).toBool() ? 0 : 12;
    QPainterPath shape;
    // Half a pixel inside, so the outline of width 1 is not cut off at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(shape, Theme::surfaceRaised.resolve(a));
    p.setPen(QPen(Theme::hairline.withOpacity(2).resolve(a), 1));
    p.drawPath(shape);
}

// Opens the panel and returns it without keeping it: it deletes itself when it closes, so the
// caller's pointer is good only until then. The anchor is its parent and must not be null.
QuickSettings *QuickSettings::popUp(AppModel &model, QWidget *anchor)
{
    auto *panel = new QuickSettings(model, anchor);
    // These flags turn the anchor's child into a window of its own, which closes at a click
    // outside it.
    panel->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // Settled before the first show, since the translucent attribute has to be in place when the
    // native window is created.
    if (Compositor::isActive())
        panel->setAttribute(Qt::WA_TranslucentBackground);
    else
        panel->setProperty(kSquareCorners, true);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The click that closes the panel does nothing else (so its own button does not
    // open it again at once).
    panel->setAttribute(Qt::WA_NoMouseReplay);
    panel->adjustSize();
    // Above the anchor, its leading edge on the anchor's, kept on the screen.
    const QPoint top = anchor->mapToGlobal(QPoint(0, 0));
    // For an anchor at (20, 700) and a panel 400 high this gives (12, 294).
    QPoint at(top.x() - 8, top.y() - panel->height() - 6);
    if (const QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // On an area from 0 to 1919 a panel 300 wide starts at 1619 at most. The inner qMax keeps
        // the upper bound from falling below the lower on an area narrower than the panel, where
        // the left edge wins.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - panel->width())));
        // Only the top is limited: a panel too tall for the space above the anchor starts at the
        // area's top and may cover the anchor.
        at.setY(qMax(area.top(), at.y()));
    }
    panel->move(at);
    panel->show();
    return panel;
}

} // namespace folby
