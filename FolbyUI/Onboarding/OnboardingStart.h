#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace folby {

class AppModel;

// The one operation of the first run with real consequences: the start of the first
// scan. It runs once per flow (a second call does nothing) and, in order: lists each
// chosen folder in the background (so the desktop's access prompts, where there are
// any, come now), records the folders as roots of kind "folder", then ~/Applications
// as a root of kind "apps" when it exists, reloads the model's lists, marks the model
// as indexing and starts the engine. It has no failure path: a folder that cannot be
// listed or recorded is passed over, and a crawl that finds nothing is shown as such.
class OnboardingStart : public QObject
{
    Q_OBJECT
public:
    explicit OnboardingStart(AppModel &model, QObject *parent = nullptr);

    // Records roots; the engine's addRoots unless a test replaces it.
    using AddRoots = std::function<QFuture<void>(const QStringList &folders, const QString &kind)>;
    void setAddRoots(AddRoots addRoots) { m_addRoots = std::move(addRoots); }

    // Starts the operation; false (and nothing happens) when it has run before.
    bool run(const QStringList &folders);
    bool started() const { return m_started; }

    // The applications root: ~/Applications, where AppImages are kept.
    static QString applicationsFolder();

signals:
    // The first crawl has ended.
    void finished();

private:
    AppModel &m_model;
    AddRoots m_addRoots;
    bool m_started = false;
};

} // namespace folby
