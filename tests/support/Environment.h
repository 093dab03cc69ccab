#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <initializer_list>
#include <optional>
#include <utility>

namespace folby::test {

// Environment variables set or cleared for the object's life: at its end each has its
// earlier value back, or is unset again when it had none, the last changed first.
class ScopedEnvironment
{
public:
    using Value = std::optional<QString>;

    ScopedEnvironment() = default;
    ScopedEnvironment(const char *name, const Value &value) { set(name, value); }
    // Sets each variable to its value, or clears it where the value is std::nullopt.
    ScopedEnvironment(std::initializer_list<std::pair<const char *, Value>> variables);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

    // `value` as the file system encodes names (an empty text sets an empty value);
    // std::nullopt clears the variable.
    void set(const char *name, const Value &value);
    // Leaves the variable as it is now and gives it this value back at the end, whatever
    // changes it meanwhile (the code under test, for one).
    void keep(const char *name);

private:
    struct Saved
    {
        QByteArray name;
        bool had;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

// Points the data folder and the home Trash into `env` for the whole test.
bool useScratchEnvironment(const QTemporaryDir &env);

// The bytes this process has handed to write calls so far (-1 where it cannot be read).
qint64 bytesWrittenByProcess();

} // namespace folby::test
