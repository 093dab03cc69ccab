#pragma once

#include <QWidget>

namespace folby {

class ThemedLabel;

// The title block of a first-run step: the title in 32 bold, centred, over the
// subtitle in 14.5 secondary text, centred and wrapped at 460.
class StepTitle : public QWidget
{
    Q_OBJECT
public:
    StepTitle(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QString title() const;
    QString subtitle() const;

private:
    void fitSubtitle();

    ThemedLabel *m_title;
    ThemedLabel *m_subtitle;
};

} // namespace folby
