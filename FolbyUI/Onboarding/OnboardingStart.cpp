#include "FolbyUI/Onboarding/OnboardingStart.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyEngine/Engine.h"
#include "FolbyUI/Model/AppModel.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent>

namespace folby {

OnboardingStart::OnboardingStart(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    Engine &engine = model.engine();
    m_addRoots = [&engine](const QStringList &folders, const QString &kind) {
        return engine.addRoots(folders, kind);
    };
}

QString OnboardingStart::applicationsFolder()
{
    return DataDirectory::home() + QStringLiteral("/Applications");
}

bool OnboardingStart::run(const QStringList &folders)
{
    if (m_started)
        return false;
    m_started = true;
    // Everything after the listing is chained on the model, so it runs on the GUI
    // thread between its waits and outlives the step that asked for it.
    QPointer<AppModel> model(&m_model);
    const AddRoots addRoots = m_addRoots;
    QPointer<OnboardingStart> self(this);
    QtConcurrent::run(QThreadPool::globalInstance(),
        [folders] {
            for (const QString &folder : folders)
                (void)QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        })
        .then(&m_model, [addRoots, folders] { return addRoots(folders, QStringLiteral("folder")); })
        .unwrap()
        .then(&m_model,
            [addRoots] {
                const QString apps = applicationsFolder();
                if (QFileInfo::exists(apps))
                    return addRoots({ apps }, QStringLiteral("apps"));
                return QtFuture::makeReadyFuture();
            })
        .unwrap()
        .then(&m_model,
            [model] {
                if (!model)
                    return QtFuture::makeReadyFuture();
                model->reloadLists();
                model->setIsIndexing(true);
                model->setEngineStarted(true);
                return model->engine().start();
            })
        .unwrap()
        .then(&m_model, [self] {
            if (self)
                emit self->finished();
        });
    return true;
}

} // namespace folby
