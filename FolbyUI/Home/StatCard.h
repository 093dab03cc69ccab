#pragma once

#include "FolbyUI/Kit/CardButton.h"
#include "FolbyUI/Theme/ThemeColor.h"

#include <functional>

class QLabel;

namespace folby {

class BigBytes;
class SymbolGlyph;
class ThemedLabel;

// One statistic of the home dashboard, 132 high: an icon tile and a label, a large
// figure (bytes or a count), a caption and an optional extra view. With an action the
// whole card is a button that lifts under the pointer and shows a chevron, brighter
// while hovered; without one it is inert.
class StatCard : public CardButton
{
    Q_OBJECT
public:
    struct Value
    {
        bool isBytes = true;
        qint64 amount = 0;
        static Value bytes(qint64 b) { return { true, b }; }
        static Value count(qint64 n) { return { false, n }; }
    };

    StatCard(const QString &symbol, ThemeColor color, const QString &label, Value value,
        const QString &caption, std::function<void()> action, QWidget *extra = nullptr,
        QWidget *parent = nullptr);

    void setValue(Value value);
    void setCaption(const QString &caption);
    QString caption() const;
    QString figureText() const;
    bool hasAction() const { return bool(m_action); }
    // Follows the pointer on a card with an action; false on an inert card.
    bool hovering() const { return m_hovering; }

private:
    std::function<void()> m_action;
    BigBytes *m_bytes = nullptr;
    ThemedLabel *m_count = nullptr;
    ThemedLabel *m_caption;
    SymbolGlyph *m_chevron = nullptr;
    Value m_value;
    bool m_hovering = false;
};

} // namespace folby
