/*
 * Builds a real engine over temporary folders. The folders are the first member, so their
 * environment variables are set before the settings, database path and trash are made. Files
 * written below home reach the index only through a crawl, so tests call write() first, then
 * indexHome() once, and reindex() after later changes.
 */
#include "tests/support/ScratchEngine.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Indexer.h"

namespace folby::test {

ScratchFolders::ScratchFolders()
{
    m_tree.mkdir(QStringLiteral("home"));
    m_environment.set("FOLBY_DATA_DIR", m_tree.path(QStringLiteral("data")));
    m_environment.set("FOLBY_HOME", home());
    m_environment.set("FOLBY_FAKE_TRASH", QStringLiteral("1"));
}

QString ScratchFolders::write(const QString &relative, const QByteArray &content)
{
    return m_tree.write(QStringLiteral("home/") + relative, content);
}

ScratchEngine::ScratchEngine()
    : m_settings(std::make_unique<Settings>(m_folders.path(QStringLiteral("settings.json"))))
    , m_engine(std::make_unique<Engine>(DataDirectory::database(), Engine::defaultTrash()))
{ }

// The engine goes first, then the settings, then the folders and their environment.
ScratchEngine::~ScratchEngine() = default;

void ScratchEngine::indexHome()
{
    // Waits until the root is recorded, so the crawl in reindex() finds it.
    m_engine->addRoots({ home() }, QStringLiteral("folder")).waitForFinished();
    reindex();
}

void ScratchEngine::reindex() { m_engine->indexer().indexAll().waitForFinished(); }

} // namespace folby::test
