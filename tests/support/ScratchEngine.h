#pragma once

#include "tests/support/TempTree.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace folby {
class Engine;
class Settings;
}

namespace folby::test {

// A real engine over a scratch library: a temporary folder holding the data directory
// ("data", with its "FakeTrash"), a home folder ("home") and a settings file, with
// FOLBY_DATA_DIR, FOLBY_HOME and FOLBY_FAKE_TRASH set for the object's life.
class ScratchEngine
{
public:
    ScratchEngine();
    ~ScratchEngine();

    ScratchEngine(const ScratchEngine &) = delete;
    ScratchEngine &operator=(const ScratchEngine &) = delete;

    Engine &engine() const { return *m_engine; }
    Settings &settings() const { return *m_settings; }
    TempTree &tree() { return m_tree; }

    QString home() const { return m_tree.path(QStringLiteral("home")); }
    QString trashFolder() const { return m_tree.path(QStringLiteral("data/FakeTrash")); }
    // Writes a file below the home folder and returns its path.
    QString write(const QString &relative, const QByteArray &content = {});
    // Records the home folder as a root and crawls it; returns when the crawl is done.
    void indexHome();
    // Crawls the roots again (after the tree changed).
    void reindex();

private:
    struct Env;
    TempTree m_tree;
    std::unique_ptr<Env> m_env;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<Engine> m_engine;
};

} // namespace folby::test
