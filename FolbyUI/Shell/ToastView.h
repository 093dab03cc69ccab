#pragma once

#include <QDateTime>
#include <QUuid>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QParallelAnimationGroup;
class QToolButton;

namespace folby {

class AppModel;
class CountdownRing;
class KitButton;
class ShadowBackdrop;
class ThemedLabel;

// The model's current toast as a floating capsule: a check mark (or a warning
// triangle for an error), the message and its optional detail, Undo with a countdown
// ring while the toast carries an action batch, and Dismiss. It shows nothing while
// the model has no toast. A toast with a new id is a new toast: the ring starts full
// again. The menu's Undo (Ctrl+Z) puts the toast's batch back first, so the toast's
// own button carries no shortcut (two enabled shortcuts on one key fire neither).
class ToastView : public QWidget
{
    Q_OBJECT
public:
    explicit ToastView(AppModel &model, QWidget *parent = nullptr);

    static constexpr double countdownSeconds = 10.0;

    QUuid shownID() const { return m_shownID; }
    QDateTime start() const { return m_start; }
    KitButton *undoButton() const { return m_undo; }
    QToolButton *dismissButton() const { return m_dismiss; }
    CountdownRing *ring() const { return m_ring; }

    // Places the capsule centred at the bottom of its parent, 18 above the edge.
    void reposition();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void sync();
    // Slides and fades the capsule in from the bottom edge, or out to it (then hides).
    void animate(bool in);
    QPoint restingPosition();

    AppModel &m_model;
    QUuid m_shownID;
    QDateTime m_start;
    QLabel *m_icon;
    ThemedLabel *m_message;
    ThemedLabel *m_detail;
    KitButton *m_undo;
    CountdownRing *m_ring;
    QToolButton *m_dismiss;
    QGraphicsOpacityEffect *m_fade;
    QParallelAnimationGroup *m_motion;
    bool m_leaving = false;
    ShadowBackdrop *m_shadow = nullptr;
};

} // namespace folby
