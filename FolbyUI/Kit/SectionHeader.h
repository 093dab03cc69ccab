#pragma once

#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace folby {

class CapsuleText;

// A section's title in the section font, an optional count capsule, an optional accent
// badge, a flexible gap of at least 8, and an optional trailing widget.
class SectionHeader : public QWidget
{
    Q_OBJECT
public:
    SectionHeader(const QString &title, std::optional<QString> count = std::nullopt,
        std::optional<QString> badge = std::nullopt, QWidget *trailing = nullptr,
        QWidget *parent = nullptr);

    void setCount(std::optional<QString> count);
    CapsuleText *countCapsule() const { return m_count; }
    CapsuleText *badgeCapsule() const { return m_badge; }

private:
    CapsuleText *m_count;
    CapsuleText *m_badge;
};

} // namespace folby
