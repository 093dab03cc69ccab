#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace folby {

class KitButton;

// What a screen shows when it has nothing: a symbol medallion, a title, a message of
// at most 360 wide, and, only when both a title and an action are given, a prominent
// accent button. It takes all the space it is offered.
class EmptyStateView : public QWidget
{
    Q_OBJECT
public:
    EmptyStateView(const QString &symbol, const QString &title, const QString &message,
        std::optional<QString> actionTitle = std::nullopt, std::function<void()> action = {},
        QWidget *parent = nullptr);

    KitButton *actionButton() const { return m_button; }

private:
    KitButton *m_button = nullptr;
};

} // namespace folby
