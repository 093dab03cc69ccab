#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyEngine/Engine.h"
#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/SelfTestInput.h"
#include "FolbyUI/SelfTest/SelfTestProbes.h"
#include "FolbyUI/SelfTest/SelfTestScreen.h"
#include "FolbyUI/Sidebar/SidebarRow.h"

#include <QFile>
#include <QSaveFile>

namespace folby::SelfTestSections {

namespace I = SelfTestInput;
namespace P = SelfTestProbes;
namespace S = SelfTestScreen;

namespace {

QString quoted(const QString &text) { return QStringLiteral("\u201C%1\u201D").arg(text); }

// The group cards the Duplicates screen shows, and the tile marked "Keep" in one.
QList<QWidget *> groupCards() { return I::shown(QStringLiteral("duplicates.group")); }

QString keeperOf(QWidget *card)
{
    if (!card)
        return {};
    for (QWidget *tile : card->findChildren<QWidget *>(QStringLiteral("duplicates.tile"))) {
        QWidget *badge = tile->findChild<QWidget *>(QStringLiteral("duplicates.tile.badge"));
        if (tile->isVisible() && I::text(badge) == QStringLiteral("Keep"))
            return tile->accessibleName().section(QStringLiteral(", "), 0, -2);
    }
    return {};
}

} // namespace

void duplicates(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Duplicates"));
    AppModel &model = *c.model;
    S::openDestination(SidebarItem::duplicates);
    I::click(I::find(QStringLiteral("duplicates.scan"), 2));
    const bool found = SelfTest::waitUntil(
        15, [&] { return !model.scanningDuplicates() && !groupCards().isEmpty(); });
    SelfTest::check(
        found, QStringLiteral("exact duplicates found (%1 groups)").arg(groupCards().size()));
    if (!groupCards().isEmpty()) {
        const QString title
            = I::text(I::find(QStringLiteral("duplicates.group.title"), 0, groupCards().first()));
        const QString keeper = keeperOf(groupCards().first());
        QWidget *other = nullptr;
        for (QWidget *tile :
            groupCards().first()->findChildren<QWidget *>(QStringLiteral("duplicates.tile"))) {
            if (tile->isVisible()
                && !tile->accessibleName().startsWith(keeper + QStringLiteral(", ")))
                other = tile;
        }
        const QString chosen
            = other ? other->accessibleName().section(QStringLiteral(", "), 0, -2) : QString();
        I::click(other);
        // The card is drawn again with the "Keep" badge on the clicked copy, and named after it.
        const QString chosenName = chosen.section(QStringLiteral(" in "), 0, 0);
        const auto moved = [&] {
            for (QWidget *card : groupCards()) {
                if (keeperOf(card) == chosen)
                    return I::text(I::find(QStringLiteral("duplicates.group.title"), 0, card))
                        == chosenName;
            }
            return false;
        };
        SelfTest::check(other && SelfTest::waitUntil(2, moved),
            QStringLiteral("clicking a copy makes it the keeper (%1, was %2)")
                .arg(quoted(chosenName), quoted(title)));
    }
    QWidget *mode = I::find(QStringLiteral("duplicates.mode"), 1);
    I::click(mode, Qt::NoModifier,
        mode ? std::optional(QPoint(mode->width() * 3 / 4, mode->height() / 2)) : std::nullopt);
    // Look-alike groups say so under their titles ("N similar photos"); exact ones do not.
    const auto lookAlikes = [] {
        QList<QWidget *> found;
        for (QWidget *card : groupCards()) {
            if (I::text(I::find(QStringLiteral("duplicates.group.subtitle"), 0, card))
                    .contains(QStringLiteral("similar photos")))
                found << card;
        }
        return found;
    };
    const bool finished = SelfTest::waitUntil(
        60, [&] { return !model.scanningLookAlikes() && !lookAlikes().isEmpty(); });
    const QList<QWidget *> cards = lookAlikes();
    SelfTest::check(
        finished, QStringLiteral("look-alike scan finishes (%1 groups)").arg(cards.size()));
    SelfTest::check(
        std::any_of(cards.begin(), cards.end(),
            [](QWidget *card) {
                return card->findChildren<QWidget *>(QStringLiteral("duplicates.tile")).size() >= 2;
            }),
        QStringLiteral("burst / HEIC-JPEG pair grouped"));
}

void liveUpdates(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Live updates (inotify)"));
    AppModel &model = *c.model;
    const QString name = QStringLiteral("selftest-live-note.txt");
    const QString path = c.home + QStringLiteral("/Downloads/") + name;
    // The Recents grid, watched while a file comes and goes behind it.
    S::ListLoads loads(model);
    int before = loads.count();
    S::openDestination(SidebarItem::recents);
    loads.settled(before);
    QSaveFile note(path);
    if (note.open(QIODevice::WriteOnly)) {
        note.write(QByteArrayLiteral("hello from the self-test"));
        note.commit();
    }
    const auto shown = [&] { return S::cellNamed(S::grid(0), name).has_value(); };
    SelfTest::check(
        SelfTest::waitUntil(8, [&] { return P::indexed(*c.engine, path).has_value() && shown(); }),
        QStringLiteral("new file appears in the library and the grid"));
    QFile::remove(path);
    SelfTest::check(SelfTest::waitUntil(
                        8, [&] { return !P::indexed(*c.engine, path).has_value() && !shown(); }),
        QStringLiteral("deleted file leaves the library and the grid"));
}

void sensitiveFiles(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Sensitive files"));
    AppModel &model = *c.model;
    SelfTest::waitUntil(60, [&] { return P::sensitiveCount(*c.engine) >= 5; });
    model.refreshStats();
    S::openDestination(SidebarItem::sensitive);
    const auto rows = [] { return I::shown(QStringLiteral("sensitiveRow."), true); };
    SelfTest::waitUntil(5, [&] { return rows().size() >= 5; });
    SelfTest::check(rows().size() >= 5,
        QStringLiteral("sensitive files flagged (%1 listed)").arg(rows().size()));
    for (SensitiveKind kind :
        { SensitiveKind::password, SensitiveKind::privateKey, SensitiveKind::card,
            SensitiveKind::aadhaar, SensitiveKind::pan, SensitiveKind::otp }) {
        const bool labelled
            = !I::shown(QStringLiteral("kind.") + SensitiveKind(kind).rawValue()).isEmpty();
        SelfTest::check(labelled, QStringLiteral("detects %1").arg(SensitiveKind(kind).title()));
    }
    QStringList names;
    for (QWidget *row : rows())
        names << I::text(I::find(QStringLiteral("name"), 0, row));
    const QStringList ordinary { QStringLiteral("IMG_2041.jpg"), QStringLiteral("Q3 planning.pdf"),
        QStringLiteral("Goa sunset.mp4") };
    SelfTest::check(!names.isEmpty()
            && std::none_of(names.begin(), names.end(),
                [&](const QString &n) {
                    return ordinary.contains(n) || n.endsWith(QStringLiteral(".app"));
                }),
        QStringLiteral("ordinary files and apps aren't flagged"));

    auto *sidebarRow
        = qobject_cast<SidebarRow *>(I::find(QStringLiteral("sidebarRow.sensitive"), 1));
    const auto badge
        = [&] { return sidebarRow ? sidebarRow->spec().trailing.displayText() : QString(); };
    SelfTest::waitUntil(4, [&] { return badge().toInt() >= 5; });
    SelfTest::check(badge().toInt() >= 5,
        QStringLiteral("Sensitive shows a count in the sidebar (%1)").arg(badge()));

    // "Not Sensitive" on the one-time code's row: the row leaves the list.
    QWidget *code = nullptr;
    for (QWidget *row : rows()) {
        if (row->findChild<QWidget *>(
                QStringLiteral("kind.") + SensitiveKind(SensitiveKind::otp).rawValue()))
            code = row;
    }
    if (code) {
        const QString name = code->objectName();
        I::hover(code);
        I::click(I::find(QStringLiteral("notSensitive"), 1, code));
        SelfTest::check(SelfTest::waitUntil(3, [&] { return I::shown(name).isEmpty(); }),
            QStringLiteral("\u201CNot sensitive\u201D hides it"));
    } else {
        SelfTest::check(false, QStringLiteral("a one-time code is listed"));
    }

    // "Move…" on the key's row, answered with the Private folder; then the toast's Undo.
    QWidget *key = nullptr;
    for (QWidget *row : rows()) {
        if (I::text(I::find(QStringLiteral("name"), 0, row)) == QStringLiteral("server-key.pem"))
            key = row;
    }
    const auto flagged = P::firstNamed(P::sensitiveFiles(*c.engine, { SensitiveKind::privateKey }),
        QStringLiteral("server-key.pem"));
    if (!key || !flagged) {
        SelfTest::check(false, QStringLiteral("fixture has server-key.pem listed"));
        return;
    }
    const QString folder = c.home + QStringLiteral("/Private");
    S::ToastWatch toast(c.window);
    FolderPicker::setNextAnswer(QStringList { folder });
    I::hover(key);
    I::click(I::find(QStringLiteral("move"), 1, key));
    const bool moved = SelfTest::waitUntil(4, [&] {
        return P::exists(folder + QStringLiteral("/server-key.pem")) && !P::exists(flagged->path);
    });
    SelfTest::check(moved, QStringLiteral("Move to Folder moves it"));
    QWidget *undo = toast.undo();
    SelfTest::check(undo != nullptr, QStringLiteral("move shows Undo"));
    const bool undone = I::click(undo);
    SelfTest::check(
        moved && undone && SelfTest::waitUntil(4, [&] { return P::exists(flagged->path); }),
        QStringLiteral("Undo moves it back"));
    FolderPicker::setNextAnswer(std::nullopt);
}

} // namespace folby::SelfTestSections
