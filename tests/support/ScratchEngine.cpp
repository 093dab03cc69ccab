#include "tests/support/ScratchEngine.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Indexer.h"

#include <QFile>

namespace folby::test {

struct ScratchEngine::Env
{
    struct Saved
    {
        const char *name;
        bool had;
        QByteArray value;
    };
    QList<Saved> saved;

    void set(const char *name, const QString &value)
    {
        saved.append({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
        qputenv(name, QFile::encodeName(value));
    }
    ~Env()
    {
        for (auto it = saved.crbegin(); it != saved.crend(); ++it) {
            if (it->had)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }
};

ScratchEngine::ScratchEngine()
    : m_env(std::make_unique<Env>())
{
    m_tree.mkdir(QStringLiteral("home"));
    m_env->set("FOLBY_DATA_DIR", m_tree.path(QStringLiteral("data")));
    m_env->set("FOLBY_HOME", home());
    m_env->set("FOLBY_FAKE_TRASH", QStringLiteral("1"));
    m_settings = std::make_unique<Settings>(m_tree.path(QStringLiteral("settings.json")));
    m_engine = std::make_unique<Engine>(DataDirectory::database(), Engine::defaultTrash());
}

ScratchEngine::~ScratchEngine()
{
    m_engine.reset();
    m_settings.reset();
}

QString ScratchEngine::write(const QString &relative, const QByteArray &content)
{
    return m_tree.write(QStringLiteral("home/") + relative, content);
}

void ScratchEngine::indexHome()
{
    m_engine->addRoots({ home() }, QStringLiteral("folder")).waitForFinished();
    reindex();
}

void ScratchEngine::reindex() { m_engine->indexer().indexAll().waitForFinished(); }

} // namespace folby::test
