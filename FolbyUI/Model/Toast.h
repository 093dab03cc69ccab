#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace folby {

// One transient message at the bottom of the main window. A toast with a batch id
// offers Undo, which puts that batch back.
struct Toast
{
    QUuid id = QUuid::createUuid();
    QString message;
    std::optional<QString> detail;
    std::optional<qint64> batchID;
    bool isError = false;

    static Toast info(QString message, std::optional<QString> detail = std::nullopt,
        std::optional<qint64> batchID = std::nullopt)
    {
        Toast t;
        t.message = std::move(message);
        t.detail = std::move(detail);
        t.batchID = batchID;
        return t;
    }
    static Toast error(QString message, std::optional<QString> detail = std::nullopt)
    {
        Toast t = info(std::move(message), std::move(detail));
        t.isError = true;
        return t;
    }

    friend bool operator==(const Toast &, const Toast &) = default;
};

} // namespace folby
