/*
 * Stacks a title over a subtitle and sizes the subtitle to its own text. The width and height are
 * worked out from the label's font and text, so both must be set before fitSubtitle() runs, and
 * setSubtitle() has to run it again.
 */
#include "FolbyUI/Onboarding/StepTitle.h"

#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QVBoxLayout>

namespace folby {

StepTitle::StepTitle(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_title = new ThemedLabel(title, Theme::text);
    m_title->setObjectName(QStringLiteral("stepTitle"));
    m_title->setFont(Theme::roundedFont(32, QFont::Bold));
    m_title->setAlignment(Qt::AlignCenter);
    m_subtitle = new ThemedLabel(subtitle, Theme::textSecondary);
    m_subtitle->setObjectName(QStringLiteral("stepSubtitle"));
    m_subtitle->setFont(Theme::plainFont(14.5));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    fitSubtitle();
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addWidget(m_subtitle, 0, Qt::AlignHCenter);
}

void StepTitle::setTitle(const QString &title) { m_title->setText(title); }
void StepTitle::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    fitSubtitle();
}

void StepTitle::fitSubtitle()
{
    // One line when it fits, else wrapped at 560.
    const int line = QFontMetrics(m_subtitle->font()).horizontalAdvance(m_subtitle->text()) + 2;
    const int width = qMin(560, qMax(1, line));
    // The fixed width makes the wrapping predictable, so the height asked for below is the height
    // for the width the label really gets.
    m_subtitle->setFixedWidth(width);
    // An empty subtitle has no height for a width (-1): it takes none.
    m_subtitle->setMinimumHeight(qMax(0, m_subtitle->heightForWidth(width)));
}
QString StepTitle::title() const { return m_title->text(); }
QString StepTitle::subtitle() const { return m_subtitle->text(); }

} // namespace folby
