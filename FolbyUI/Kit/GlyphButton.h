#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QAbstractButton>
#include <QFont>

#include <optional>

namespace folby {

class HoverLift;

// A capsule button with an optional leading symbol and a text, in one of the looks the
// screens use: the main action (PrimaryButtonStyle's colours), the quiet link, or a
// look of its own (the white capsules of the dark duplicates card). Disabled, it is
// drawn at `disabledOpacity`. Its text is its accessible name.
class GlyphButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        QFont font;
        ThemeColor foreground;
        std::optional<ThemeColor> fill;
        std::optional<ThemeColor> border; // 1 point, inside the edge
        qreal horizontalPadding = 12;
        qreal verticalPadding = 6;
        qreal disabledOpacity = 0.5;
        qreal pressedOpacity = 0.8;

        // PrimaryButtonStyle: filled with the colour, or a 12 % wash with a coloured label.
        static Look primary(ThemeColor color, bool prominent);
        // QuietButtonStyle at 12 medium.
        static Look quiet();
    };

    GlyphButton(const QString &symbol, const QString &text, Look look, QWidget *parent = nullptr);
    void setSymbol(const QString &symbol);
    void setLabel(const QString &text);
    QString symbol() const { return m_symbol; }
    const Look &look() const { return m_look; }
    // Lifts the button under the pointer (see HoverLift).
    void setHoverLift(bool enabled);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    Look m_look;
    HoverLift *m_lift = nullptr;
};

} // namespace folby
