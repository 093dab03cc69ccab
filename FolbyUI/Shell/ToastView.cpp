/*
 * Shows the model's toast as a capsule floating over the parent widget. sync() is the centre:
 * toastChanged, a palette change and the constructor lead to it, and it copies the model's toast
 * into the child widgets, then has animate() bring the capsule in or take it out. The buttons
 * change only the model, so the view leaves through that same path. The widget is larger than the
 * capsule by the shadow's margin, and capsuleOf() gives painting, mask and shadow the same shape.
 */
#include "FolbyUI/Shell/ToastView.h"

#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/ShadowBackdrop.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Shell/CountdownRing.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include "FolbyUI/Kit/Motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

namespace folby {

namespace {
// The platform's standard orange of a warning.
constexpr ThemeColor kErrorOrange = ThemeColor::pair(0xFF9500, 0xFF9F0A);
// Width of the strip around the capsule that leaves room for the shadow; layout margins, capsule
// shape and resting position all count it in.
constexpr int kShadow = 14;

QRectF capsuleOf(const QRect &toast)
{
    return QRectF(toast).adjusted(kShadow, kShadow, -kShadow, -kShadow);
}

// Black at 18 %, radius 18, 8 down.
void paintShadow(QPainter &p, const QRect &toast)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleOf(toast);
    // Seven faint capsules, i from 14 down to 2, are laid over each other and darken towards the
    // middle. Each has alpha 5 (45.9 / 8, cut to a whole number). The largest grows by 8.4 and
    // sits 4.8 lower, so it reaches 13.2 below the capsule and stays within the 14 of the margin.
    for (int i = kShadow; i >= 1; i -= 2) {
        QPainterPath ring;
        const QRectF s
            = capsule.translated(0, 8 * 0.6).adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6);
        ring.addRoundedRect(s, s.height() / 2, s.height() / 2);
        p.fillPath(ring, QColor(0, 0, 0, int(255 * 0.18 / 8)));
    }
}

} // namespace

ToastView::ToastView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_start(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("toast"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kShadow + 14, kShadow + 10, kShadow + 12, kShadow + 10);
    row->setSpacing(12);

    m_icon = new QLabel;
    m_icon->setFixedSize(16, 16);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_message = new ThemedLabel(QString(), Theme::text);
    m_message->setObjectName(QStringLiteral("toastMessage"));
    m_message->setFont(Theme::plainFont(13, QFont::DemiBold));
    m_detail = new ThemedLabel(QString(), Theme::textSecondary);
    m_detail->setObjectName(QStringLiteral("toastDetail"));
    m_detail->setFont(Theme::plainFont(11.5));
    texts->addWidget(m_message);
    texts->addWidget(m_detail);
    row->addLayout(texts);

    m_undo = KitButton::primary(QStringLiteral("Undo"), Theme::accent, false);
    m_undo->setObjectName(QStringLiteral("toastUndo"));
    m_undo->setToolTip(QStringLiteral("Undo (Ctrl+Z)"));
    // The ring sits inside the button, before its label.
    m_ring = new CountdownRing(m_start, countdownSeconds, m_undo);
    m_ring->setObjectName(QStringLiteral("toastCountdown"));
    row->addWidget(m_undo, 0, Qt::AlignVCenter);

    m_dismiss = new QToolButton;
    m_dismiss->setObjectName(QStringLiteral("toastDismiss"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    m_dismiss->setToolTip(QStringLiteral("Dismiss"));
    m_dismiss->setAutoRaise(true);
    m_dismiss->setIconSize(QSize(10, 10));
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);

    // The batch is read from the model at the click, so the button acts on the toast of that
    // moment and does nothing for one without a batch.
    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        if (const OptionalToast &t = m_model.toast(); t && t->batchID)
            m_model.undo(*t->batchID);
    });
    connect(m_dismiss, &QToolButton::clicked, this, [this] { m_model.setToast(std::nullopt); });
    // The effect is enabled only while an animation runs; at rest the widget paints directly.
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setOpacity(1.0);
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);
    m_motion = new QParallelAnimationGroup(this);
    // A motion stopped midway does not emit finished, so a leave that a new toast interrupts does
    // not hide the capsule.
    connect(m_motion, &QAbstractAnimation::finished, this, [this] {
        m_fade->setEnabled(false);
        if (m_leaving) {
            m_leaving = false;
            hide();
        }
    });
    connect(&model, &AppModel::toastChanged, this, &ToastView::sync);
    if (parent) {
        parent->installEventFilter(this);
        // The shadow is drawn by a sibling underneath: only the capsule takes clicks.
        m_shadow = new ShadowBackdrop(this, paintShadow);
    }
    // Hidden explicitly, so the parent's show() does not bring up an empty capsule; sync() then
    // shows a toast the model already has.
    hide();
    sync();
}

void ToastView::sync()
{
    const OptionalToast &toast = m_model.toast();
    if (!toast) {
        // Forgetting the id makes a toast that comes back later count as new, with a full ring.
        m_shownID = QUuid();
        animate(false);
        return;
    }
    // Worked out before m_shownID changes below. A further change to the toast already on screen
    // only refreshes its contents, without a second slide or a restarted ring.
    const bool arriving = toast->id != m_shownID || isHidden() || m_leaving;
    if (toast->id != m_shownID) {
        m_shownID = toast->id;
        m_start = QDateTime::currentDateTime();
        m_ring->setStart(m_start);
    }
    const Appearance a = Theme::appearanceOf(this);
    const ThemeColor iconColor = toast->isError ? kErrorOrange : Theme::accent;
    m_icon->setPixmap(
        Symbols::pixmap(toast->isError ? QStringLiteral("exclamationmark.triangle.fill")
                                       : QStringLiteral("checkmark.circle.fill"),
            16, iconColor.resolve(a), devicePixelRatioF()));
    m_dismiss->setIcon(Symbols::icon(QStringLiteral("xmark"), Theme::textSecondary.resolve(a)));
    m_message->setText(toast->message);
    m_detail->setText(toast->detail.value_or(QString()));
    m_detail->setVisible(toast->detail.has_value());
    m_undo->setVisible(toast->batchID.has_value());
    // Room for the ring before the label.
    m_undo->setText(QStringLiteral("     Undo"));
    m_undo->setAccessibleName(QStringLiteral("Undo"));
    m_undo->setFixedSize(m_undo->sizeHint());
    m_ring->move(12, (m_undo->height() - m_ring->height()) / 2);
    show();
    raise();
    reposition();
    if (arriving)
        animate(true);
}

// Also resizes the toast to its content, and needs a parent. In a parent of 800 × 600 a toast of
// 300 × 70 rests at (250, 526): the capsule's bottom is then at 526 + 70 - 14 = 582, 18 above the
// edge.
QPoint ToastView::restingPosition()
{
    // The column of texts is sized again before the toast is: adjustSize() alone reads
    // the column's size from before a new, longer text.
    layout()->activate();
    adjustSize();
    const QWidget *p = parentWidget();
    return QPoint((p->width() - width()) / 2, p->height() - height() + kShadow - 18);
}

void ToastView::animate(bool in)
{
    m_motion->stop();
    m_motion->clear();
    m_leaving = false;
    if (!parentWidget() || reduceMotion()) {
        m_fade->setEnabled(false);
        if (!in)
            hide();
        return;
    }
    if (!in && (isHidden() || !isVisible())) {
        hide();
        return;
    }
    const QPoint rest = restingPosition();
    const QPoint below = rest + QPoint(0, 24);
    auto *slide = new QPropertyAnimation(this, "pos");
    auto *fade = new QPropertyAnimation(m_fade, "opacity");
    slide->setDuration(280);
    fade->setDuration(280);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(in ? below : pos());
    slide->setEndValue(in ? rest : below);
    fade->setStartValue(in ? 0.0 : 1.0);
    fade->setEndValue(in ? 1.0 : 0.0);
    m_motion->addAnimation(slide);
    m_motion->addAnimation(fade);
    m_fade->setEnabled(true);
    m_leaving = !in;
    m_motion->start();
}

void ToastView::reposition()
{
    // A running slide sets the position itself, and a move here would fight it.
    if (!parentWidget() || m_motion->state() == QAbstractAnimation::Running)
        return;
    move(restingPosition());
}

bool ToastView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        reposition();
    return QWidget::eventFilter(watched, event);
}

// sync() finds the same id here, so a change of theme neither restarts the ring nor slides a toast
// that is already showing.
void ToastView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons are tinted for the appearance.
    if (event->type() == QEvent::PaletteChange && m_model.toast())
        sync();
}

void ToastView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Without a parent there is no backdrop and the widget keeps its full rectangle; otherwise the
    // mask cuts off the shadow's strip, so clicks there reach what lies below.
    if (m_shadow)
        setMask(ShadowBackdrop::capsuleRegion(capsuleOf(rect()).toRect()));
}

void ToastView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Theme::appearanceOf(this);
    const QRectF capsule = capsuleOf(rect());
    const qreal r = capsule.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(capsule, r, r);
    // The material: the raised surface, nearly opaque.
    p.fillPath(shape, Theme::surfaceRaised.withOpacity(0.96).resolve(a));
    QPainterPath edge;
    const QRectF e = capsule.adjusted(0.5, 0.5, -0.5, -0.5);
    edge.addRoundedRect(e, e.height() / 2, e.height() / 2);
    p.setPen(QPen(Theme::hairline.resolve(a), 1));
    p.drawPath(edge);
}

} // namespace folby
