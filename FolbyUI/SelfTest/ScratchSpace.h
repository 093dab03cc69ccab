#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace folby {

class LibraryLock;

// Where a developer tool keeps its library and its sample files. The tools write,
// rename, move and trash files and start their library afresh, so they only ever run
// on folders of their own:
//
// - FOLBY_DATA_DIR and FOLBY_HOME both set and non-empty: those folders, as long as the
//   data folder, links resolved, is not the application's real one, the home folder is
//   not the real home (nor holds it) and is absent, empty or an earlier fixture
//   (SelfTestFixture), and the data folder holds no library but one the tools made
//   there themselves (it carries their marker);
// - either unset or empty: a fresh temporary folder holding both, removed at the end.
//   An empty value would otherwise mean the real library or the real home.
//
// The library's lock is taken before anything in the folders is looked at or changed
// and held while the space lives, so a library another process works on is never
// touched. The environment is then set to match (and FOLBY_FAKE_TRASH set), so every
// part of the application that reads it agrees; FOLBY_ROOTS is cleared: the roots are
// the fixture's own folders, never folders named from outside.
class ScratchSpace
{
public:
    enum class Problem {
        folders, // the folders named are refused
        library, // the library's lock can't be taken (another process works on it)
    };

    // The file that marks a data folder whose library the tools made themselves.
    static inline const QString libraryMarkerName = QStringLiteral(".folby-scratch-library");

    ~ScratchSpace();

    // Prepares the folders and the environment; on refusal returns null with the
    // reason in `problem` and its kind in `kind` (when given).
    static std::unique_ptr<ScratchSpace> prepare(QString *problem, Problem *kind = nullptr);

    const QString &dataDirectory() const { return m_data; }
    const QString &home() const { return m_home; }
    bool isTemporary() const { return m_temporary != nullptr; }

private:
    ScratchSpace() = default;

    std::unique_ptr<QTemporaryDir> m_temporary;
    std::shared_ptr<LibraryLock> m_lock;
    QString m_data;
    QString m_home;
};

} // namespace folby
