#include "FolbyUI/Home/StatCard.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Home/HomeDashboard.h"
#include "FolbyUI/Kit/BigBytes.h"
#include "FolbyUI/Kit/HoverLift.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace folby {

StatCard::StatCard(const QString &symbol, ThemeColor color, const QString &label, Value value,
    const QString &caption, std::function<void()> action, QWidget *extra, QWidget *parent)
    : CardButton(16, 14, std::nullopt, parent)
    , m_action(std::move(action))
    , m_value(value)
{
    setAccessibleName(label);
    setFixedHeight(132 + 2 * shadowMargin);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    contentLayout()->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new IconTile(symbol, color, 26));
    auto *title = new ThemedLabel(label, Theme::textSecondary);
    title->setObjectName(QStringLiteral("label"));
    title->setFont(Theme::plainFont(12.5, QFont::Medium));
    // The label takes the room the row has left, which is never less than it needs
    // (the card's minimum width holds it whole).
    title->setMinimumWidth(title->fontMetrics().horizontalAdvance(label) + 2);
    head->addWidget(title, 1);
    if (m_action) {
        m_chevron = new SymbolGlyph(
            QStringLiteral("chevron.right"), 10, Theme::textTertiary.withOpacity(0.5));
        head->addWidget(m_chevron);
    }
    contentLayout()->addLayout(head);

    if (value.isBytes) {
        m_bytes = new BigBytes(value.amount, 24, Theme::text);
        m_bytes->setObjectName(QStringLiteral("figure"));
        contentLayout()->addWidget(m_bytes, 0, Qt::AlignLeft);
    } else {
        m_count = new ThemedLabel(HomeDashboard::countFigure(value.amount), Theme::text);
        m_count->setObjectName(QStringLiteral("figure"));
        m_count->setFont(Theme::monospacedDigits(Theme::roundedFont(24, QFont::Bold)));
        contentLayout()->addWidget(m_count);
    }
    m_caption = new ThemedLabel(caption, Theme::textTertiary);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setFont(Theme::plainFont(11.5));
    contentLayout()->addWidget(m_caption);
    if (extra)
        contentLayout()->addWidget(extra);
    contentLayout()->addStretch(1);

    if (m_action) {
        setHoverLift(true);
        connect(this, &CardButton::clicked, this, [this] { m_action(); });
        connect(this, &CardButton::hoveringChanged, this, [this](bool on) {
            m_hovering = on;
            m_chevron->setColor(Theme::textTertiary.withOpacity(on ? 1.0 : 0.5));
        });
    } else {
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void StatCard::setValue(Value value)
{
    m_value = value;
    if (m_bytes)
        m_bytes->setBytes(value.amount);
    if (m_count)
        m_count->setText(HomeDashboard::countFigure(value.amount));
}

void StatCard::setCaption(const QString &caption) { m_caption->setText(caption); }

QString StatCard::caption() const { return m_caption->text(); }

QString StatCard::figureText() const
{
    return m_value.isBytes ? ByteFormat::shortString(m_value.amount)
                           : HomeDashboard::countFigure(m_value.amount);
}

} // namespace folby
