#pragma once

#include "tests/support/Environment.h"
#include "tests/support/TempTree.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace folby {
class Engine;
class Settings;
}

namespace folby::test {

// The folders of a scratch library: a temporary folder holding the data directory
// ("data", with its "FakeTrash") and a home folder ("home"), with FOLBY_DATA_DIR,
// FOLBY_HOME and FOLBY_FAKE_TRASH set for the object's life. On its own for a test that
// starts the whole application on it.
class ScratchFolders
{
public:
    ScratchFolders();

    TempTree &tree() { return m_tree; }
    QString path(const QString &relative) const { return m_tree.path(relative); }
    QString home() const { return m_tree.path(QStringLiteral("home")); }
    QString trashFolder() const { return m_tree.path(QStringLiteral("data/FakeTrash")); }
    // Writes a file below the home folder and returns its path.
    QString write(const QString &relative, const QByteArray &content = {});

private:
    TempTree m_tree;
    ScopedEnvironment m_environment;
};

// A real engine over a scratch library (see ScratchFolders) with a settings file of its
// own ("settings.json").
class ScratchEngine
{
public:
    ScratchEngine();
    ~ScratchEngine();

    ScratchEngine(const ScratchEngine &) = delete;
    ScratchEngine &operator=(const ScratchEngine &) = delete;

    Engine &engine() const { return *m_engine; }
    Settings &settings() const { return *m_settings; }
    TempTree &tree() { return m_folders.tree(); }

    QString home() const { return m_folders.home(); }
    QString trashFolder() const { return m_folders.trashFolder(); }
    // Writes a file below the home folder and returns its path.
    QString write(const QString &relative, const QByteArray &content = {})
    {
        return m_folders.write(relative, content);
    }
    // Records the home folder as a root and crawls it; returns when the crawl is done.
    void indexHome();
    // Crawls the roots again (after the tree changed).
    void reindex();

private:
    ScratchFolders m_folders;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<Engine> m_engine;
};

} // namespace folby::test
