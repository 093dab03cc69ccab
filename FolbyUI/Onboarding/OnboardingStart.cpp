/*
 * Runs the first scan as a chain of futures, each step started from the completion of the previous
 * one. The steps are bound to the model rather than to this object, so the chain carries on if
 * this object is destroyed and stops if the model is.
 */
#include "FolbyUI/Onboarding/OnboardingStart.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyEngine/Engine.h"
#include "FolbyUI/Kit/FutureResult.h"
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
    // The engine is captured by reference, so it has to outlive each use of this function.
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
    // Set before any work begins, so a second call during the run is refused as well.
    m_started = true;
    // Everything after the listing runs on the model, on the GUI thread between its
    // waits, and outlives the step that asked for it.
    QPointer<AppModel> model(&m_model);
    // Copied so that the later steps do not reach into this object, which may be gone by then.
    const AddRoots addRoots = m_addRoots;
    QPointer<OnboardingStart> self(this);
    // Listing a directory can block, so it runs on a pool thread; the entries themselves are
    // dropped.
    const QFuture<void> listed = QtConcurrent::run(QThreadPool::globalInstance(), [folders] {
        for (const QString &folder : folders)
            (void)QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    });
    // Each step waits for the one before; one that fails or is cancelled ends the run.
    onDone(&m_model, listed, [addRoots, folders, model, self] {
        if (!model)
            return;
        onDone(model, addRoots(folders, QStringLiteral("folder")), [addRoots, model, self] {
            if (!model)
                return;
            const QString apps = applicationsFolder();
            // Without the folder, a ready future lets the chain continue down the same path.
            const QFuture<void> added = QFileInfo::exists(apps)
                ? addRoots({ apps }, QStringLiteral("apps"))
                : QtFuture::makeReadyFuture();
            onDone(model, added, [model, self] {
                if (!model)
                    return;
                model->reloadLists();
                model->setIsIndexing(true);
                model->setEngineStarted(true);
                // If this object is gone the engine has still been started; only the signal is
                // left out.
                onDone(model, model->engine().start(), [self] {
                    if (self)
                        emit self->finished();
                });
            });
        });
    });
    return true;
}

} // namespace folby
