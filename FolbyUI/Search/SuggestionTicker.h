#pragma once

#include <QStringList>
#include <QWidget>

class QTimer;
class QVariantAnimation;

namespace folby {

// "Try" and one of seven example queries in curly quotes, under the empty search field.
// While active (the field not focused) it moves on to the next example every 3.2
// seconds, the new one rising in from the bottom edge as the old one leaves through the
// top; with reduce motion on it keeps its example. Clicks pass through to the field.
class SuggestionTicker : public QWidget
{
    Q_OBJECT
public:
    explicit SuggestionTicker(QWidget *parent = nullptr);

    static const QStringList &examples();

    int index() const { return m_index; }
    QString example() const { return examples().at(m_index); }
    // Starts (true) or stops the rotation; a start always waits a full step first.
    void setActive(bool active);
    bool isRotating() const;

    // The wait between two examples (3.2 s; tests shorten it for the tickers made next).
    static void setStepInterval(int milliseconds);

    QSize sizeHint() const override;

signals:
    void indexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void step();

    int m_index = 0;
    int m_previous = 0;
    qreal m_progress = 1; // of the change from the previous example to this one
    QTimer *m_timer;
    QVariantAnimation *m_slide;
};

} // namespace folby
