/*
 * Runs three self-test sections against the live window: exact and look-alike duplicates, a file
 * that comes and goes on disk, and sensitive files with their row actions. Each section opens its
 * sidebar destination, works the widgets found by object name, polls with a time limit until the
 * screen, the engine or the disk agrees, then records the outcome as a check. Widgets may be
 * rebuilt after an action, so they are mostly looked up again rather than held. The sections share
 * the fixture under the home folder, which is why trashed, moved and created files are put back or
 * removed before a section ends.
 */
#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyEngine/Engine.h"
#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/SelfTestInput.h"
#include "FolbyUI/SelfTest/SelfTestProbes.h"
#include "FolbyUI/SelfTest/SelfTestScreen.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QWidget>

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
    // A tile's accessible name is a comma-separated list whose last part is dropped, so "a, b.jpg
    // in Docs, x" gives "a, b.jpg in Docs" and commas inside the file name survive. The result is
    // empty for a null card or when no visible tile carries the badge.
    for (QWidget *tile : card->findChildren<QWidget *>(QStringLiteral("duplicates.tile"))) {
        QWidget *badge = tile->findChild<QWidget *>(QStringLiteral("duplicates.tile.badge"));
        if (tile->isVisible() && I::text(badge) == QStringLiteral("Keep"))
            return tile->accessibleName().section(QStringLiteral(", "), 0, -2);
    }
    return {};
}

QString itemCount(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(n);
}

// The card whose keeper is `keeper` ("name in folder"), null when none shows.
QWidget *cardKeeping(const QString &keeperName)
{
    // Only the part before the first " in " is compared, so the argument is a bare file name:
    // "a.jpg" matches a keeper "a.jpg in Pictures", whichever folder it is in.
    for (QWidget *card : groupCards()) {
        if (keeperOf(card).section(QStringLiteral(" in "), 0, 0) == keeperName)
            return card;
    }
    return nullptr;
}

// "Keep 1, Trash N" on the card of the fixture's identical files, with `keeperName`
// chosen to stay: that file is left where it was, each other copy goes to the Trash
// (and the card off the screen), the toast counts them; its Undo brings them back.
void keepOneTrashRest(const SelfTest::Context &c, const QString &keeperName)
{
    // The whole set holding the named file, as paths relative to home. It stays empty when no set
    // has that name, and then nothing is clicked and the checks below fail.
    QStringList copies;
    for (const QStringList &set : SelfTestFixture::exactCopies(c.files)) {
        for (const QString &path : set) {
            if (QFileInfo(path).fileName() == keeperName)
                copies = set;
        }
    }
    QString kept;
    QStringList extras;
    for (const QString &path : std::as_const(copies)) {
        if (QFileInfo(path).fileName() == keeperName)
            kept = c.home + u'/' + path;
        else
            extras << c.home + u'/' + path;
    }
    QWidget *card = cardKeeping(keeperName);
    QWidget *trash = I::find(QStringLiteral("duplicates.group.trash"), 0, card);
    const QString label = I::text(trash);
    // The button counts the copies that go, not the set: three identical files leave two extras
    // and the label "Keep 1, Trash 2".
    const QString expectedLabel = QStringLiteral("Keep 1, Trash %1").arg(extras.size());
    // The watch starts before the press, so the toast the press raises falls within it.
    S::ToastWatch toast(c.window);
    // With no extras, "none of them exists" would hold at once, so the press is skipped and counts
    // as failed.
    const bool pressed = !extras.isEmpty() && I::click(trash);
    const auto done = [&] {
        return P::exists(kept) && std::none_of(extras.begin(), extras.end(), [](const QString &p) {
            return P::exists(p);
        });
    };
    const bool trashed = pressed && SelfTest::waitUntil(5, done);
    const QString expected = QStringLiteral("Moved %1 to the Trash").arg(itemCount(extras.size()));
    const QString said = toast.message(expected);
    // The wait's result is dropped on purpose: the check below asks again for the card, and a
    // timeout simply shows up there as a failure.
    SelfTest::waitUntil(3, [&] { return cardKeeping(keeperName) == nullptr; });
    QStringList left;
    for (const QString &path : std::as_const(copies)) {
        if (P::exists(c.home + u'/' + path))
            left << QFileInfo(path).fileName();
    }
    SelfTest::check(label == expectedLabel && trashed && cardKeeping(keeperName) == nullptr,
        QStringLiteral("%1 keeps %2 and trashes the other copy (left on disk: %3)")
            .arg(quoted(label), quoted(keeperName), left.join(u", ")));
    SelfTest::check(said == expected,
        QStringLiteral("its toast says %1 (%2 expected)").arg(quoted(said), quoted(expected)));
    // Undo puts the copies back for the sections after.
    const bool undone = I::click(toast.undo());
    // Covers the kept file as well as the extras, so Undo must leave the full set on disk.
    const auto allBack = [&] {
        return std::all_of(copies.begin(), copies.end(),
            [&](const QString &p) { return P::exists(c.home + u'/' + p); });
    };
    // Needs `trashed` too: copies that never left would otherwise pass as brought back.
    SelfTest::check(trashed && undone && SelfTest::waitUntil(5, allBack),
        QStringLiteral("the toast's Undo puts the copies back"));
}

} // namespace

void duplicates(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Duplicates"));
    AppModel &model = *c.model;
    S::openDestination(SidebarItem::duplicates);
    I::click(I::find(QStringLiteral("duplicates.scan"), 2));
    // Both conditions matter: the scanning flag may also be down before a scan has begun, so only
    // cards on screen show that one gave results.
    const bool found = SelfTest::waitUntil(
        15, [&] { return !model.scanningDuplicates() && !groupCards().isEmpty(); });
    SelfTest::check(
        found, QStringLiteral("exact duplicates found (%1 groups)").arg(groupCards().size()));
    if (!groupCards().isEmpty()) {
        const QString title
            = I::text(I::find(QStringLiteral("duplicates.group.title"), 0, groupCards().first()));
        const QString keeper = keeperOf(groupCards().first());
        QWidget *other = nullptr;
        // There is no early exit, so the last visible tile that is not the keeper gets clicked.
        for (QWidget *tile :
            groupCards().first()->findChildren<QWidget *>(QStringLiteral("duplicates.tile"))) {
            // The separator is part of the prefix so that a keeper "a.jpg in Pics" does not also
            // match "a.jpg in Pics2, ...".
            if (tile->isVisible()
                && !tile->accessibleName().startsWith(keeper + QStringLiteral(", ")))
                other = tile;
        }
        // Read before the click, because the redraw that follows may do away with the tile.
        const QString chosen
            = other ? other->accessibleName().section(QStringLiteral(", "), 0, -2) : QString();
        I::click(other);
        // The card is drawn again with the "Keep" badge on the clicked copy, and named after it.
        const QString chosenName = chosen.section(QStringLiteral(" in "), 0, 0);
        // Finds the card by the full "name in folder", since copies may share a file name, then
        // compares its title with the name alone.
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
        keepOneTrashRest(c, chosenName);
    }
    QWidget *mode = I::find(QStringLiteral("duplicates.mode"), 1);
    // Aims at the middle of the control's right half, which switches to look-alikes: a control 200
    // by 30 is clicked at (150, 15).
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
    // One card with two tiles is enough, and an empty list fails because nothing in it can match.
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
    // The count is taken before the screen opens, so that the load this causes is the one waited
    // for.
    int before = loads.count();
    S::openDestination(SidebarItem::recents);
    loads.settled(before);
    // QSaveFile writes to a temporary file and renames it on commit, so the name appears in
    // Downloads with its content complete.
    QSaveFile note(path);
    if (note.open(QIODevice::WriteOnly)) {
        note.write(QByteArrayLiteral("hello from the self-test"));
        note.commit();
    }
    const auto shown = [&] { return S::cellNamed(S::grid(0), name).has_value(); };
    // The engine's index and the grid must both have the file; either one alone would miss a break
    // between them.
    const bool appeared = SelfTest::waitUntil(
        8, [&] { return P::indexed(*c.engine, path).has_value() && shown(); });
    SelfTest::check(appeared, QStringLiteral("new file appears in the library and the grid"));
    // Runs even if the file never appeared, so no note is left behind for later sections.
    QFile::remove(path);
    // Leaving counts only for a file that was there to leave.
    SelfTest::check(appeared
            && SelfTest::waitUntil(
                8, [&] { return !P::indexed(*c.engine, path).has_value() && !shown(); }),
        QStringLiteral("deleted file leaves the library and the grid"));
}

void sensitiveFiles(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Sensitive files"));
    AppModel &model = *c.model;
    // Detection goes on in the background, so the engine gets up to a minute to reach five files
    // before the model's figures are refreshed and the screen is opened.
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
    // An empty list would trivially hold no ordinary file, hence the first condition.
    SelfTest::check(!names.isEmpty()
            && std::none_of(names.begin(), names.end(),
                [&](const QString &n) {
                    return ordinary.contains(n) || n.endsWith(QStringLiteral(".app"));
                }),
        QStringLiteral("ordinary files and apps aren't flagged"));

    // The sidebar row paints as many as the screen lists, inside the row, in a colour
    // that shows, and its pixels are there.
    QWidget *sidebarRow = I::find(QStringLiteral("sidebarRow.sensitive"), 1);
    // Fixed once, so the badge is held to one number: with six rows listed, a painted text of
    // exactly "6" is looked for.
    const qsizetype listed = rows().size();
    const auto badge = [&]() -> std::optional<I::PaintedText> {
        for (const I::PaintedText &t : I::painting(sidebarRow).texts) {
            if (t.text == QString::number(listed))
                return t;
        }
        return std::nullopt;
    };
    // The order matters: the box and colour are read only once a matching text was found.
    const auto badgeShows = [&] {
        const auto b = badge();
        return b && QRectF(sidebarRow->rect()).contains(b->box) && b->color.alphaF() > 0.5
            && I::share(sidebarRow, b->color, 60, b->box.toAlignedRect()) > 0.05;
    };
    SelfTest::waitUntil(4, badgeShows);
    QStringList painted;
    for (const I::PaintedText &t : I::painting(sidebarRow).texts)
        painted << t.text;
    SelfTest::check(listed >= 5 && badgeShows(),
        QStringLiteral("Sensitive shows a count in the sidebar (%1 painted, %2 listed)")
            .arg(painted.join(u' '))
            .arg(listed));

    // "Not Sensitive" on the one-time code's row: the row leaves the list.
    QWidget *code = nullptr;
    // The row is recognised by the kind label inside it, not by its file name.
    for (QWidget *row : rows()) {
        if (row->findChild<QWidget *>(
                QStringLiteral("kind.") + SensitiveKind(SensitiveKind::otp).rawValue()))
            code = row;
    }
    if (code) {
        // The name outlives the row, which may be deleted once dismissed, so its absence can be
        // checked without touching the widget.
        const QString name = code->objectName();
        I::hover(code);
        I::click(I::find(QStringLiteral("notSensitive"), 1, code));
        SelfTest::check(SelfTest::waitUntil(3, [&] { return I::shown(name).isEmpty(); }),
            QStringLiteral("\u201CNot sensitive\u201D hides it"));
    } else {
        SelfTest::check(false, QStringLiteral("a one-time code is listed"));
    }

    // "Move…" on the key's row, answered with the Private folder; then the toast's Undo.
    const auto keyRow = [&]() -> QWidget * {
        for (QWidget *row : rows()) {
            if (I::text(I::find(QStringLiteral("name"), 0, row))
                == QStringLiteral("server-key.pem"))
                return row;
        }
        return nullptr;
    };
    // Keeps the engine's path from before the move: the file must vanish from there, and Undo must
    // return it there.
    const auto flagged = P::firstNamed(P::sensitiveFiles(*c.engine, { SensitiveKind::privateKey }),
        QStringLiteral("server-key.pem"));
    if (!SelfTest::waitUntil(3, [&] { return keyRow() != nullptr; }) || !flagged) {
        SelfTest::check(false, QStringLiteral("fixture has server-key.pem listed"));
        return;
    }
    const QString folder = c.home + QStringLiteral("/Private");
    S::ToastWatch toast(c.window);
    // Set before the click, so the answer is waiting when the picker is asked for a folder.
    FolderPicker::setNextAnswer(QStringList { folder });
    // The list may be drawn again after the dismissal above (its rows made anew): the
    // row is looked up afresh until its button takes the click.
    bool clicked = false;
    // Three tries at most; one that finds no row is used up too, after waiting up to a second for
    // it.
    for (int attempt = 0; attempt < 3 && !clicked; ++attempt) {
        // A QPointer turns null if the row is deleted, which hovering may bring about, so it is
        // tested again before the button is looked up.
        QPointer<QWidget> key = keyRow();
        if (!key) {
            SelfTest::waitUntil(1, [&] { return keyRow() != nullptr; });
            continue;
        }
        I::hover(key);
        QWidget *button = key ? I::find(QStringLiteral("move"), 1, key.data()) : nullptr;
        clicked = button && I::click(button);
    }
    // The file must be in the new folder and gone from the old path, so a mere copy would not
    // pass.
    const bool moved = SelfTest::waitUntil(4, [&] {
        return P::exists(folder + QStringLiteral("/server-key.pem")) && !P::exists(flagged->path);
    });
    SelfTest::check(moved, QStringLiteral("Move to Folder moves it"));
    QWidget *undo = toast.undo();
    SelfTest::check(undo != nullptr, QStringLiteral("move shows Undo"));
    const bool undone = I::click(undo);
    // Without `moved`, a file that had stayed in place would count as moved back.
    SelfTest::check(
        moved && undone && SelfTest::waitUntil(4, [&] { return P::exists(flagged->path); }),
        QStringLiteral("Undo moves it back"));
    // Clears the prepared answer so that it cannot reach a later use of the picker; the early
    // return above comes before it is set.
    FolderPicker::setNextAnswer(std::nullopt);
}

} // namespace folby::SelfTestSections
