/*
 * Builds a centred column of medallion, title, wrapped message and optional button once, in the
 * constructor. Equal stretches above and below keep the group in the middle of whatever height the
 * view gets. Widgets are created without a parent and pass to the view when their layout takes
 * them in. The medallion looks up its colours at each paint, so a repaint is enough to follow a
 * changed appearance.
 */
#include "FolbyUI/Kit/EmptyStateView.h"

#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace folby {

namespace {

// The 124 × 124 medallion: a 96 circle of the soft accent, a faint accent ring and the
// symbol at 38 in the accent.
class Medallion : public QWidget
{
public:
    explicit Medallion(QString symbol, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
    {
        setFixedSize(124, 124);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance a = Theme::appearanceOf(this);
        // Taken from a QRectF because the integer QRect centre would be (61, 61), not the true
        // middle (62, 62).
        const QPointF c = QRectF(rect()).center();
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::accentSoft.resolve(a));
        p.drawEllipse(c, 48, 48);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Theme::accent.withOpacity(0.18).resolve(a), 1));
        // Radius 61.5 plus half of the 1-wide pen reaches 62, exactly half the widget, so the ring
        // is not clipped.
        p.drawEllipse(c, 61.5, 61.5);
        Symbols::paint(
            p, QRectF(c.x() - 19, c.y() - 19, 38, 38), m_symbol, Theme::accent.resolve(a));
    }

private:
    QString m_symbol;
};

} // namespace

EmptyStateView::EmptyStateView(const QString &symbol, const QString &title, const QString &message,
    std::optional<QString> actionTitle, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyState"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(new Medallion(symbol), 0, Qt::AlignHCenter);

    auto *titleLabel = new ThemedLabel(title, Theme::text);
    titleLabel->setObjectName(QStringLiteral("emptyStateTitle"));
    titleLabel->setFont(Theme::roundedFont(19, QFont::DemiBold));
    titleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(titleLabel, 0, Qt::AlignHCenter);

    auto *messageLabel = new ThemedLabel(message, Theme::textSecondary);
    messageLabel->setObjectName(QStringLiteral("emptyStateMessage"));
    messageLabel->setFont(Theme::bodyFont());
    messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    messageLabel->setWordWrap(true);
    messageLabel->setMaximumWidth(360);
    auto *messageRow = new QHBoxLayout;
    messageRow->addStretch(1);
    // The large factor gives the label nearly all the width until its maximum stops it. With 600
    // available it takes 360 and the side stretches share the other 240.
    messageRow->addWidget(messageLabel, 1000);
    messageRow->addStretch(1);
    column->addLayout(messageRow);

    // Calling an empty std::function would throw, so a title alone makes no button and
    // actionButton() stays null.
    if (actionTitle && action) {
        column->addSpacing(4);
        m_button = KitButton::primary(*actionTitle, Theme::accent, true);
        m_button->setObjectName(QStringLiteral("emptyStateAction"));
        connect(
            m_button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        column->addWidget(m_button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

} // namespace folby
