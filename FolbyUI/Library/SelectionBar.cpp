/*
 * Shows the selection's count and its action buttons in a floating capsule, and carries out the
 * action clicked. A change of the model's selection summary leads to a rebuild, which replaces the
 * buttons if the actions differ, fits the row to the width the owner gave, and then signals the
 * new layout and, if it changed, the bar's presence. The bar does not show, hide or place itself:
 * LibraryView does that on those signals. A click, on a button or in the "More" menu, passes the
 * action's name through one path that fetches the selected files and acts on them.
 */
#include "FolbyUI/Library/SelectionBar.h"

#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/Kit/ShadowBackdrop.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Library/BarButton.h"
#include "FolbyUI/Library/SelectionBarRules.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/Theme/CachedLayer.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace folby {

namespace {

// A thin upright line between groups of buttons. The 1 pixel line at x = 4 has 4 pixels free on
// either side, which makes up the fixed width of 9.
class Rule : public QWidget
{
public:
    explicit Rule(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(9, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRectF(4, 0, 1, 18), Theme::color(Theme::hairline, this));
    }
};

// The capsule inside the widget's rectangle, which is larger by the shadow's margin on each side.
// The shadow, the mask and the painting all take it from here, so they stay in line.
QRectF capsuleOf(const QRect &bar)
{
    const int m = SelectionBar::shadowMargin;
    return QRectF(bar).adjusted(m, m, -m, -m);
}

// Black at 14 %, 16 blur, 6 down, built from a few widening layers.
void paintShadow(QPainter &p, const QRect &bar)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleOf(bar);
    const qreal radius = capsule.height() / 2;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        // The layers widen from 2 to 13 pixels in all, so from 1 to 6.5 on each side. Each adds an
        // alpha of 5 of 255; they pile up under the capsule and thin out towards the edge.
        const qreal grow = 2.0 + i * 2.2;
        p.setBrush(QColor(0, 0, 0, int(255 * 0.14 / 6)));
        const QRectF s
            = capsule.translated(0, 6).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2);
        p.drawRoundedRect(s, radius + grow / 2, radius + grow / 2);
    }
}

} // namespace

SelectionBar::SelectionBar(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("selectionBar"));
    setAccessibleName(QStringLiteral("Selection"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(
        shadowMargin + 4, shadowMargin + 4, shadowMargin + 4, shadowMargin + 4);
    m_row->setSpacing(2);
    m_count = new ThemedLabel(QString(), Theme::text, this);
    m_count->setObjectName(QStringLiteral("selectionBar.count"));
    // Digits of equal width keep the bar from shifting as the count goes from, say, 11 to 18.
    m_count->setFont(Theme::monospacedDigits(Theme::plainFont(12, QFont::DemiBold)));
    m_count->setContentsMargins(14, 0, 8, 0);
    m_row->addWidget(m_count);
    connect(&m_model, &AppModel::selectionSummaryChanged, this, &SelectionBar::rebuild);
    connect(&m_model, &AppModel::appearanceTickChanged, this, qOverload<>(&QWidget::update));
    // The shadow is drawn by a sibling underneath: only the capsule takes clicks, and a
    // click on the shadow reaches the file under it.
    if (parent)
        m_shadow = new ShadowBackdrop(this, paintShadow);
    // Comes last because it uses the row and the count label. Signals sent from here have no
    // listener yet, so LibraryView asks for hasSelection() once it has connected.
    rebuild();
}

BarButton *SelectionBar::button(const QString &name) const
{
    // The buttons shown now, not those of an earlier selection waiting to be deleted.
    const QString objectName = QStringLiteral("selectionBar.") + name;
    for (QWidget *w : m_dynamic)
        if (w->objectName() == objectName)
            return qobject_cast<BarButton *>(w);
    return nullptr;
}

QStringList SelectionBar::buttonNames() const
{
    QStringList names;
    // The cast drops the rules, which are no BarButtons. Actions hidden by the fitting are still
    // listed, and overflowNames() relies on that.
    for (QWidget *w : m_dynamic)
        if (auto *b = qobject_cast<BarButton *>(w);
            b && b != m_more && b->objectName() != u"selectionBar.clear")
            names << b->objectName().mid(int(qstrlen("selectionBar.")));
    return names;
}

QStringList SelectionBar::overflowNames() const
{
    QStringList names;
    // isHidden() tells whether the widget itself was hidden, not whether it is on screen, so the
    // answer holds while the whole bar is hidden too.
    if (!m_more || m_more->isHidden())
        return names;
    for (const QString &name : buttonNames())
        if (button(name)->isHidden())
            names << name;
    return names;
}

QString SelectionBar::countText() const { return m_countPhrase; }

void SelectionBar::setAvailableWidth(int width)
{
    // LibraryView passes its width each time it places the bar, on every step of the reveal
    // animation too; an unchanged width needs no new fitting.
    if (width == m_available)
        return;
    m_available = width;
    fit();
}

void SelectionBar::fit()
{
    // Without "More" there is nowhere to move actions, so the row keeps its full form.
    if (m_summary.isEmpty() || !m_more)
        return;
    // Each fitting starts from the full row, with "More" hidden, so that a wider view brings back
    // words and actions dropped earlier.
    m_count->setText(m_countPhrase);
    m_count->setToolTip(QString());
    for (QWidget *w : std::as_const(m_dynamic))
        w->setVisible(w != m_more);
    // The layout caches its size hint, so it is invalidated before each measurement. Hidden
    // widgets take no room in it, which makes the hint the width of what is left.
    const auto fits = [this] {
        m_row->invalidate();
        return m_row->sizeHint().width() <= m_available;
    };
    if (fits())
        return;
    // As the header does: first the words go (the count keeps its number; its tooltip
    // still says it), then the actions that fit least move into "More", last first.
    m_count->setText(QLocale().toString(m_summary.count));
    m_count->setToolTip(m_countPhrase);
    if (fits())
        return;
    // "More" takes room itself, so it is shown before measuring again. If the row fits once
    // "reveal" and "zip" are gone, "move" and the rest stay. Names the selection has no button for
    // are skipped. Quick look, the Trash and the clear button are not in this list and stay
    // however narrow the bar gets.
    m_more->setVisible(true);
    for (const char *name :
        { "reveal", "zip", "move", "autoName", "rename", "copyText", "share", "open" }) {
        if (BarButton *b = button(QLatin1String(name))) {
            b->setVisible(false);
            if (fits())
                return;
        }
    }
}

// Offers the hidden actions in a menu made anew for each click. Its entries take symbol, tint and
// name from the hidden buttons and go through run() as a click on the button would.
void SelectionBar::showOverflow()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("selectionBar.moreMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &name : overflowNames()) {
        BarButton *b = button(name);
        QAction *action = menu->addAction(
            Symbols::icon(b->symbol(), Theme::color(b->tint(), this)), b->accessibleName());
        action->setObjectName(QStringLiteral("selectionBar.moreMenu.") + name);
        connect(action, &QAction::triggered, this, [this, name] { run(name); });
    }
    // Raised by its own height, the menu opens upwards with its lower edge at the top of the
    // button, as the bar sits at the bottom of the view.
    menu->popup(m_more->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
}

void SelectionBar::rebuild()
{
    // Read before the summary is replaced: the comparison at the end needs the state before this
    // change.
    const bool wasPresent = !m_summary.isEmpty();
    m_summary = m_model.selectionSummary();
    const QList<SelectionBarRules::Button> entries = m_summary.isEmpty()
        ? QList<SelectionBarRules::Button>()
        : SelectionBarRules::entries(m_summary);
    const QString countPhrase = SelectionBarRules::countText(m_summary.count);
    // Going from 3 to 4 files with the same actions keeps the buttons and changes just the count.
    // The second test makes sure that buttons exist exactly when there are entries.
    const bool sameButtons = entries == m_entries && !m_dynamic.isEmpty() == !entries.isEmpty();
    if (sameButtons && countPhrase == m_countPhrase)
        return;
    m_countPhrase = countPhrase;
    m_count->setText(m_countPhrase);
    m_count->setToolTip(QString());
    // Screen readers get the whole phrase even when the fitting cuts the visible text down to the
    // number.
    m_count->setAccessibleName(m_countPhrase);
    if (!sameButtons) {
        m_entries = entries;
        for (QWidget *w : std::as_const(m_dynamic)) {
            m_row->removeWidget(w);
            w->hide();
            // The change may come from a click on one of these very buttons, such as the clear
            // button, whose signal is still being handled. Deleting it at once would destroy the
            // sender under its own call.
            w->deleteLater();
        }
        m_dynamic.clear();
        // The button was one of those just given up, so the pointer must not outlive it.
        m_more = nullptr;
        // The spacing after the clear button goes with it.
        for (int i = m_row->count() - 1; i >= 0; --i) {
            // Counting down keeps the remaining indexes right as items are taken out. The layout
            // hands over an item it gives up, so it is deleted here.
            if (m_row->itemAt(i)->spacerItem())
                delete m_row->takeAt(i);
        }
        if (!m_entries.isEmpty()) {
            auto *rule = new Rule(this);
            m_row->addWidget(rule);
            m_dynamic << rule;
            for (qsizetype i = 0; i < m_entries.size(); ++i) {
                const SelectionBarRules::Button &b = m_entries[i];
                // An entry with an empty name stands for a rule. Entries ending in "reveal", a
                // rule and "trash" become reveal, More, rule, trash.
                if (b.name.isEmpty() && i + 1 < m_entries.size()
                    && m_entries[i + 1].name == u"trash") {
                    // Where the actions that do not fit go, before the rule of the Trash.
                    m_more = new BarButton(
                        QStringLiteral("ellipsis"), QStringLiteral("More"), Theme::text, this);
                    m_more->setObjectName(QStringLiteral("selectionBar.more"));
                    connect(m_more, &QAbstractButton::clicked, this, &SelectionBar::showOverflow);
                    m_row->addWidget(m_more);
                    m_dynamic << m_more;
                }
                QWidget *w;
                if (b.name.isEmpty()) {
                    w = new Rule(this);
                } else {
                    auto *button = new BarButton(
                        b.symbol, b.title, b.danger ? Theme::danger : Theme::text, this);
                    button->setObjectName(QStringLiteral("selectionBar.") + b.name);
                    // The name is captured by value, since the entry it comes from is replaced at
                    // a later rebuild.
                    connect(button, &QAbstractButton::clicked, this,
                        [this, name = b.name] { run(name); });
                    w = button;
                }
                m_row->addWidget(w);
                m_dynamic << w;
            }
            auto *clear = new BarButton(QStringLiteral("xmark"), QStringLiteral("Clear selection"),
                Theme::textTertiary, this);
            clear->setObjectName(QStringLiteral("selectionBar.clear"));
            clear->setContentsMargins(0, 0, 4, 0);
            // The bar changes nothing of its own here: it empties the model's selection and
            // follows when the summary changes.
            connect(clear, &QAbstractButton::clicked, this, [this] { m_model.setSelectedIDs({}); });
            m_row->addWidget(clear);
            m_row->addSpacing(4);
            m_dynamic << clear;
            // A child added to a shown bar stays hidden until the event loop comes round,
            // and a hidden child takes no room: show each now so the bar is sized for it.
            for (QWidget *w : std::as_const(m_dynamic))
                w->setVisible(w != m_more);
        }
    }
    // A longer count may push actions into "More", a shorter one bring them back.
    fit();
    // The layout is brought up to date now, so that adjustSize() and the listeners of
    // layoutChanged() see the new width and not the one before.
    m_row->invalidate();
    m_row->activate();
    adjustSize();
    emit layoutChanged();
    // Sent after layoutChanged(), so the bar has its new place before LibraryView starts to reveal
    // it. Going from 0 to 1 file sends both signals, from 3 to 5 the layout one alone.
    if (wasPresent != !m_summary.isEmpty())
        emit presenceChanged(!m_summary.isEmpty());
}

void SelectionBar::run(const QString &name)
{
    if (name == u"trash") {
        // A long selection goes by ids, its records never read whole.
        m_model.trashSelected();
        return;
    }
    // The records of the whole selection, read first when they are not at hand.
    m_model.withSelectedFiles([bar = QPointer(this), name](const FileList &files) {
        // The files may arrive later, when the bar is already gone; the guarded pointer is null
        // then and the action is dropped.
        if (bar)
            bar->act(name, files);
    });
}

void SelectionBar::act(const QString &name, const FileList &files)
{
    // The branches below that take the first file need a list with at least one.
    if (files.isEmpty())
        return;
    if (name == u"quickLook") {
        m_model.setQuickLookURL(QUrl::fromLocalFile(files.first().path));
    } else if (name == u"open") {
        SharedFileActions::openFiles(files);
    } else if (name == u"share") {
        QWidget *host = window();
        if (!host)
            return;
        // The share point is centred, 70 pixels above the window's lower edge: in a window of 1000
        // by 700 it is (500, 630).
        SharedFileActions::share(
            files, host, host->mapToGlobal(QPoint(host->width() / 2, host->height() - 70)));
    } else if (name == u"copyText") {
        SharedFileActions::copyText(files, m_model);
    } else if (name == u"rename") {
        // This rename takes one file; a longer list does nothing here.
        if (files.size() == 1)
            m_model.setRenameTarget(files.first());
    } else if (name == u"autoName") {
        const auto pairs = SelectionBarRules::autoNamePairs(files);
        if (!pairs.isEmpty())
            m_model.applyNames(pairs);
    } else if (name == u"move") {
        // Without a folder from the picker nothing is moved.
        if (const auto folder = FolderPicker::choose(window(), QStringLiteral("Move Here"),
                SelectionBarRules::moveMessage(files.size())))
            m_model.move(files, *folder);
    } else if (name == u"zip") {
        m_model.zip(files);
    } else if (name == u"reveal") {
        SharedFileActions::revealInFiles(files);
    }
}

void SelectionBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The mask confines the bar to its capsule, which works only while the sibling draws the
    // shadow. A bar without a parent paints its own shadow outside the capsule, and a mask would
    // cut it off.
    if (m_shadow)
        setMask(ShadowBackdrop::capsuleRegion(capsuleOf(rect()).toRect()));
}

void SelectionBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_shadow)
        paintShadow(p, rect());
    // The capsule is drawn once for each size and look, then copied: the bar floats over
    // the grid and is painted again whenever the cells under it are.
    QColor material = Theme::color(Theme::surfaceRaised, this);
    material.setAlphaF(0.96f);
    const QColor edge = Theme::color(Theme::hairline, this);
    // Both colours are part of the key, so a change of theme gets a new picture and not the one
    // drawn in the old colours. Size and pixel ratio are passed beside it.
    const QString key
        = QStringLiteral("folby.selectionBar:%1:%2").arg(material.rgba()).arg(edge.rgba());
    const QRectF capsuleRect = capsuleOf(rect());
    const QPixmap drawn = cachedLayer(key, QSizeF(size()), devicePixelRatioF(), [&](QPainter &c) {
        const qreal radius = capsuleRect.height() / 2;
        QPainterPath capsule;
        capsule.addRoundedRect(capsuleRect, radius, radius);
        c.fillPath(capsule, material);
        c.setPen(QPen(edge, 1));
        c.setBrush(Qt::NoBrush);
        QPainterPath outline;
        // Half a pixel inwards, the 1 pixel line covers whole pixels instead of blurring over two.
        // Its radius comes from the smaller rectangle, so the ends stay round.
        const QRectF e = capsuleRect.adjusted(0.5, 0.5, -0.5, -0.5);
        outline.addRoundedRect(e, e.height() / 2, e.height() / 2);
        c.drawPath(outline);
    });
    p.drawPixmap(0, 0, drawn);
}

} // namespace folby
