#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace folby {

// Where a developer tool keeps its library and its sample files. The tools write,
// rename, move and trash files, so they only ever run on folders of their own:
//
// - FOLBY_DATA_DIR and FOLBY_HOME both set and non-empty: those folders, as long as the
//   data folder is not the application's real one and the home folder is absent, empty
//   or an earlier fixture (SelfTestFixture);
// - either unset or empty: a fresh temporary folder holding both, removed at the end.
//   An empty value would otherwise mean the real library or the real home.
//
// The environment is then set to match (and FOLBY_FAKE_TRASH set), so every part of
// the application that reads it agrees; FOLBY_ROOTS is cleared: the roots are the
// fixture's own folders, never folders named from outside.
class ScratchSpace
{
public:
    // Prepares the folders and the environment; on refusal returns null with the
    // reason in `problem`.
    static std::unique_ptr<ScratchSpace> prepare(QString *problem);

    const QString &dataDirectory() const { return m_data; }
    const QString &home() const { return m_home; }
    bool isTemporary() const { return m_temporary != nullptr; }

private:
    ScratchSpace() = default;

    std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_data;
    QString m_home;
};

} // namespace folby
