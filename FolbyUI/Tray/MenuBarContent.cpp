/*
 * Builds the tray's panel: a header with the scanning status, the find row, what was freed today
 * and can still be freed, the pause switch and the action buttons. Buttons reach the rest of the
 * program through the hooks, apart from the pause switch, which calls the model directly. Model
 * signals all lead to sync(), which rewrites every changing part from the model's present state.
 * Today's figure comes separately: each show event starts loadToday(), whose answer is kept in
 * m_today and shown by the same sync().
 */
#include "FolbyUI/Tray/MenuBarContent.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/Logging.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/Desktop/GlobalHotKey.h"
#include "FolbyUI/Kit/AppMark.h"
#include "FolbyUI/Kit/Divider.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Kit/Keycap.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/SearchGlyph.h"
#include "FolbyUI/Kit/SwitchToggle.h"
#include "FolbyUI/Kit/SymbolButton.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace folby {

namespace {

// The find row: the search mark, "Find a file…" and the hot key's caps on a surface
// card with a hairline edge; the whole row is the button.
class FindRow : public QAbstractButton
{
public:
    FindRow()
    {
        setObjectName(QStringLiteral("trayFind"));
        setAccessibleName(QStringLiteral("Find a file\u2026"));
        setCursor(Qt::PointingHandCursor);
        // Installed on the button itself, so the widgets added below become its children and are
        // deleted with it.
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 6, 8, 6);
        row->setSpacing(8);
        row->addWidget(new SearchGlyph(22));
        auto *text = new ThemedLabel(QStringLiteral("Find a file\u2026"), Theme::textSecondary);
        text->setFont(Theme::plainFont(12.5, QFont::Medium));
        row->addWidget(text, 1);
        // The hot key's caps only while Folby holds the key (or may still take it).
        if (GlobalHotKey::isPossible()) {
            // The caps share one box so that they appear and vanish together, along with the gap
            // before them.
            auto *capsBox = new QWidget;
            capsBox->setObjectName(QStringLiteral("trayFindKeys"));
            auto *caps = new QHBoxLayout(capsBox);
            caps->setContentsMargins(0, 0, 0, 0);
            caps->setSpacing(3);
            for (const QString &k :
                { QStringLiteral("\u21E7"), QStringLiteral("Super"), QStringLiteral("Space") })
                caps->addWidget(new Keycap(k));
            row->addWidget(capsBox);
            // isPossible() decided once whether the caps are built at all; isOffered() decides
            // whether they show now, and is asked again whenever the registration changes.
            const auto sync = [capsBox] { capsBox->setVisible(GlobalHotKey::isOffered()); };
            sync();
            // The box is the connection's context, so the handler is dropped when the box is
            // destroyed.
            QObject::connect(
                &GlobalHotKey::shared(), &GlobalHotKey::registrationChanged, capsBox, sync);
        }
        // Without this the labels would take the presses meant for the button. The search is
        // recursive and so reaches the caps inside their box, but it must come after the last
        // child is added.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::color(Theme::surface, this);
        if (isDown() || underMouse())
            fill = Theme::color(Theme::fill, this);
        p.setBrush(fill);
        p.setPen(QPen(Theme::color(hasFocus() ? Theme::accent : Theme::hairline, this), 1));
        // Half a pixel inwards puts the 1-pixel outline on pixel centres, so it stays crisp and
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// "You can free <size> →" on a soft accent rectangle.
class FreeLink : public QAbstractButton
{
public:
    FreeLink()
    {
        setObjectName(QStringLiteral("trayYouCanFree"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The full phrase goes into text(), which serves the accessible name and the size hint, while
    // the size is kept apart because paintEvent() draws it in a bolder font.
    void setBytes(qint64 bytes)
    {
        m_size = ByteFormat::shortString(bytes);
        setText(QStringLiteral("You can free ") + m_size);
        setAccessibleName(text());
        update();
    }
    QSize sizeHint() const override
    {
        // The whole phrase is measured in the bolder font, though its lead is painted in the plain
        // one. Of the extra 40, 20 are the side margins of paintEvent() and 10 the arrow, which
        // leaves about 10 between text and arrow.
        const QFontMetrics fm(Theme::plainFont(12.5, QFont::DemiBold));
        return QSize(fm.horizontalAdvance(text()) + 40, fm.height() + 14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(hasFocus() ? QPen(Theme::color(Theme::accent, this), 1) : Qt::NoPen);
        p.setBrush(Theme::color(Theme::accentSoft, this));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QColor ink = Theme::color(Theme::accentDeep, this);
        // Has to match the words setBytes() puts before the size, or the painted text and the
        // measured one drift apart.
        const QString lead = QStringLiteral("You can free ");
        QFont plain = Theme::plainFont(12.5);
        QFont bold = Theme::plainFont(12.5, QFont::DemiBold);
        p.setPen(ink);
        p.setFont(plain);
        const QRect area = rect().adjusted(10, 0, -10, 0);
        p.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, lead);
        p.setFont(bold);
        // The size starts where the plain lead ends, so the offset is measured with the plain font
        // and not the bold one now set on the painter.
        p.drawText(area.adjusted(QFontMetrics(plain).horizontalAdvance(lead), 0, 0, 0),
            Qt::AlignVCenter | Qt::AlignLeft, m_size);
        Symbols::paint(p, QRectF(area.right() - 10, height() / 2.0 - 5, 10, 10),
            QStringLiteral("arrow.right"), ink);
    }

private:
    QString m_size;
};

} // namespace

// The hooks are moved into the member, so the body reads m_hooks only; the parameter is left
// without a dependable value.
MenuBarContent::MenuBarContent(AppModel &model, Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("menuBarContent"));
    setAccessibleName(QStringLiteral("Folby"));
    setFixedWidth(290);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new AppMark(26));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addStretch(1);
    auto *title = new ThemedLabel(QStringLiteral("Folby"), Theme::text);
    title->setFont(Theme::roundedFont(14, QFont::Bold));
    titles->addWidget(title);
    m_status = new ThemedLabel(QString(), Theme::textSecondary);
    m_status->setObjectName(QStringLiteral("trayStatus"));
    m_status->setFont(Theme::plainFont(11));
    titles->addWidget(m_status);
    titles->addStretch(1);
    header->addLayout(titles, 1);
    column->addLayout(header);

    // Find row.
    auto *find = new FindRow;
    // The hook is tested at the click, so a panel built without it has a find row that does
    // nothing; calling an empty std::function would throw.
    connect(find, &QAbstractButton::clicked, this, [this] {
        if (m_hooks.showQuickFind)
            m_hooks.showQuickFind();
    });
    column->addWidget(find);

    // Today.
    auto *today = new QVBoxLayout;
    today->setSpacing(6);
    auto *caption = new ThemedLabel(QStringLiteral("TODAY"), Theme::textTertiary);
    QFont captionFont = Theme::plainFont(10, QFont::DemiBold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    caption->setFont(captionFont);
    today->addWidget(caption);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    auto *sparkles = new SymbolGlyph(QStringLiteral("sparkles"), 14, Theme::text);
    sparkles->setMargin(0);
    line->addWidget(sparkles);
    // Starts as the text for zero bytes and keeps it until the first answer of loadToday().
    m_todayText = new ThemedLabel(todayLine(0), Theme::text);
    m_todayText->setObjectName(QStringLiteral("trayToday"));
    m_todayText->setFont(Theme::plainFont(12.5));
    line->addWidget(m_todayText, 1);
    today->addLayout(line);
    auto *free = new FreeLink;
    // FreeLink is local to this source file, so the member holds it under a broader type and
    // sync() casts it back. Only a FreeLink may ever be stored there.
    m_free = free;
    // Freeing space is not done from the tray: the click opens the main window at its cleanup
    // section.
    connect(m_free, &QAbstractButton::clicked, this, [this] {
        if (m_hooks.openMainWindow)
            m_hooks.openMainWindow(SidebarItem::cleanup);
    });
    today->addWidget(m_free);
    column->addLayout(today);
    column->addWidget(new Divider);

    // Pause.
    auto *pauseRow = new QHBoxLayout;
    auto *pauseLabel = new ThemedLabel(QStringLiteral("Pause scanning"), Theme::text);
    pauseLabel->setFont(Theme::plainFont(12.5));
    pauseRow->addWidget(pauseLabel, 1);
    m_pause = new SwitchToggle(QStringLiteral("Pause scanning"));
    m_pause->setObjectName(QStringLiteral("trayPause"));
    // Every flip asks the model once; the switch then shows what the model holds.
    connect(m_pause, &QAbstractButton::clicked, this, [this] {
        m_model.togglePause();
        // The click has already flipped the switch by itself, so it is set from the model right
        // away, even if the model refused the change and sent no signal.
        sync();
    });
    pauseRow->addWidget(m_pause);
    column->addLayout(pauseRow);

    // Actions.
    auto *actions = new QHBoxLayout;
    auto *open = KitButton::primary(QStringLiteral("Open Folby"), Theme::accent, true);
    open->setObjectName(QStringLiteral("trayOpen"));
    connect(open, &QAbstractButton::clicked, this, [this] {
        // No section is named, in contrast to the cleanup link above.
        if (m_hooks.openMainWindow)
            m_hooks.openMainWindow(std::nullopt);
    });
    actions->addWidget(open);
    actions->addStretch(1);
    // Captures by reference, which is fine because it is only called within this constructor. The
    // action itself is moved into the click handler, which outlives the call.
    auto icon = [&](const QString &symbol, const QString &tip, const QString &name,
                    std::function<void()> act) {
        auto *b = new SymbolButton(symbol, tip, 15);
        b->setObjectName(name);
        b->setToolTip(tip);
        connect(b, &QAbstractButton::clicked, this, [act = std::move(act)] {
            if (act)
                act();
        });
        actions->addWidget(b);
    };
    // These hooks are copied now, not read from m_hooks at the click, so a later change of the
    // member would not reach the buttons.
    icon(QStringLiteral("gearshape"), QStringLiteral("Settings"), QStringLiteral("traySettings"),
        m_hooks.openSettings);
    icon(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Restart Folby"),
        QStringLiteral("trayRestart"), m_hooks.restart);
    icon(QStringLiteral("power"), QStringLiteral("Quit Folby"), QStringLiteral("trayQuit"),
        m_hooks.quit);
    column->addLayout(actions);

    // One loop can connect all four because the signals share one type; a signal with other
    // parameters needs a connect() of its own.
    for (auto signal : { &AppModel::isIndexingChanged, &AppModel::pausedChanged,
             &AppModel::totalCountChanged, &AppModel::cleanupCardsChanged })
        connect(&model, signal, this, &MenuBarContent::sync);
    // Signals report changes only, so the first state has to be fetched here.
    sync();
}

// Scanning is tested first and hides a pause. Otherwise the count is grouped by the locale: 12345
// reads "12,345 files · up to date" in US English.
QString MenuBarContent::statusLine(
    bool indexing, bool paused, qint64 totalCount, const QLocale &locale)
{
    if (indexing)
        return QStringLiteral("Scanning\u2026");
    if (paused)
        return QStringLiteral("Paused");
    return locale.toString(totalCount) + QStringLiteral(" files \u00B7 up to date");
}

QString MenuBarContent::todayLine(qint64 bytes)
{
    // Zero and negative totals both read as nothing cleaned.
    if (bytes < 1)
        return QStringLiteral("Nothing cleaned yet");
    return ByteFormat::shortString(bytes) + QStringLiteral(" freed");
}

// The day is taken in local time: 23:30 UTC is already 01:30 of the next day at UTC+2, so that
// next day's start is returned. startOfDay() also copes with days whose midnight is skipped by a
// clock change.
QDateTime MenuBarContent::startOfToday(const QDateTime &now)
{
    return now.toLocalTime().date().startOfDay();
}

void MenuBarContent::sync()
{
    m_status->setText(statusLine(m_model.isIndexing(), m_model.paused(), m_model.totalCount()));
    const qint64 reclaimable = m_model.reclaimableBytes();
    static_cast<FreeLink *>(m_free)->setBytes(reclaimable);
    // With nothing to reclaim the link goes away instead of offering zero bytes.
    m_free->setVisible(reclaimable >= 1);
    m_pause->showValue(m_model.paused());
    m_todayText->setText(todayLine(m_today.bytes));
    // Comes last, since the texts and the link's visibility set above decide the height needed.
    adjustSize();
}

// Each call takes a new generation number and only the latest may answer. If the panel is shown
// twice in quick succession, the slower first answer can't overwrite the second.
void MenuBarContent::loadToday()
{
    const int generation = ++m_todayGeneration;
    // The start of the day is worked out afresh on each call, so a panel kept alive past midnight
    // counts the new day when next shown.
    whenFinished(this, m_model.engine().library().trashedBytes(startOfToday().toUTC()),
        [this, generation](const QFuture<FileTotals> &done) {
            if (generation != m_todayGeneration)
                return;
            // Both conditions guard result(), which needs a result to be there. In Qt a future
            // that ended with an exception also reads as cancelled, so failures fall through to
            // the next branch.
            if (!done.isCanceled() && done.resultCount() > 0) {
                m_today = done.result();
            } else if (rethrowInto(done, [](const std::exception &) {
                           qCWarning(lcUi) << "tray: reading today's freed bytes failed";
                       })) {
                // A failed read drops the previous figure, which may belong to an earlier day; a
                // plain cancellation keeps it and emits nothing.
                m_today = {};
            } else {
                return; // cancelled: nothing to show
            }
            sync();
            emit todayLoaded();
        });
}

void MenuBarContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadToday();
}

void MenuBarContent::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::color(Theme::background, this));
}

} // namespace folby
