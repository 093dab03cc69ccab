#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace folby {

// A row of mutually exclusive options in one rounded track, the chosen one raised.
// Made from a list of options it is one control: click an option, or use the arrow keys
// while it has focus. Made with a Look it is a track of separate segment buttons that
// the caller adds, names and groups (a QButtonGroup); the focus rests on a segment,
// never on the track, and an exclusive group's arrow keys move the choice.
class SegmentedControl : public QWidget
{
    Q_OBJECT
public:
    // card: the fill track with the chosen segment outlined on the raised surface.
    // popover: a wash of the text colour behind the segments, which fit their titles
    // (and an optional symbol), the chosen one standing out in both appearances.
    enum class Look { card, popover };
    Q_ENUM(Look)

    SegmentedControl(QStringList options, int width, QWidget *parent = nullptr);
    explicit SegmentedControl(Look look, QWidget *parent = nullptr);
    // A checkable segment at the end of the track (segment looks only).
    QAbstractButton *addSegment(const QString &title, const QString &symbol = QString());

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    const QStringList &options() const { return m_options; }
    QSize sizeHint() const override;

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<Look> m_look; // none: painted as one control
    QStringList m_options;
    int m_width;
    int m_current = 0;
};

} // namespace folby
