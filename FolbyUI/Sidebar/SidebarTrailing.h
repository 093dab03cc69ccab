#pragma once

#include <QLocale>
#include <QString>

namespace folby {

// The figure at the trailing end of a sidebar row: a quiet file count, a byte amount in
// the accent colour, a warning capsule for something to review, or nothing.
struct SidebarTrailing
{
    enum Kind : quint8 { count, badge, attention, none };

    Kind kind = none;
    qint64 number = 0; // count
    QString text; // badge, attention

    static SidebarTrailing makeCount(qint64 n) { return { count, n, {} }; }
    static SidebarTrailing makeBadge(QString s) { return { badge, 0, std::move(s) }; }
    static SidebarTrailing makeAttention(QString s) { return { attention, 0, std::move(s) }; }
    static SidebarTrailing makeNone() { return {}; }

    // What is drawn: a count with the locale's grouping, the text otherwise.
    QString displayText(const QLocale &locale = QLocale()) const
    {
        return kind == count ? locale.toString(number) : text;
    }

    friend bool operator==(const SidebarTrailing &, const SidebarTrailing &) = default;
};

} // namespace folby
