/*
 * Checks the settings window and its panes against the values they store. Most tests write a
 * setting first, build a pane or window over the same model, work its controls, and then read the
 * setting back; some also change the value from outside and expect the open pane to follow. Folder
 * questions are answered in advance through FolderPicker or, where the dialog itself is tested,
 * from a timer that runs while it is open. The login item, the theme override, the environment and
 * the hot key are shared by the whole process, so tests that touch them put a replacement in place
 * before building the pane.
 */
#include "FolbyCore/AutoNameMode.h"
#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/KeeperRule.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/KeeperSettings.h"
#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/Desktop/GlobalHotKey.h"
#include "FolbyUI/Desktop/ShowInFiles.h"
#include "FolbyUI/Desktop/SystemAccess.h"
#include "FolbyUI/Kit/Keycap.h"
#include "FolbyUI/Kit/SwitchToggle.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Settings/AppearancePicker.h"
#include "FolbyUI/Settings/CleanupSettings.h"
#include "FolbyUI/Settings/GeneralSettings.h"
#include "FolbyUI/Settings/LocationsSettings.h"
#include "FolbyUI/Settings/PrivacySettings.h"
#include "FolbyUI/Settings/SettingsWindow.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/Environment.h"
#include "tests/support/ui/ScratchModel.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;
using folby::test::ScratchEngine;
using folby::test::ScratchModel;

namespace {

// Gives short access to the settings that belong to the scratch model, so a value written here is
// the one the panes over f.model read.
struct Fixture : ScratchModel
{
    Settings &settings() { return scratch.settings(); }
};

// Turns rules into the text they are stored as, in the same order, so one expected list serves
// both for the pane's order and for the stored setting.
QStringList rawValues(const QList<KeeperRule> &rules)
{
    QStringList raw;
    for (const KeeperRule r : rules)
        raw << r.rawValue();
    return raw;
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot of this name after every test function and every data row, also after a
    // failed one. It takes back the two process-wide overrides, so that a fake login item or a
    // forced appearance can't reach the next test.
    void cleanup()
    {
        setLoginItemForTesting(std::nullopt);
        Theme::setApplicationOverride(std::nullopt);
    }

    // Only the tag of an existing tab is honoured; a missing value, an unknown tag or a value that
    // isn't text opens General.
    void tabIsRemembered_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("opens");
        QTest::newRow("nothing stored") << QJsonValue() << u"general"_s;
        QTest::newRow("privacy") << QJsonValue(u"privacy"_s) << u"privacy"_s;
        QTest::newRow("clean up") << QJsonValue(u"cleanup"_s) << u"cleanup"_s;
        QTest::newRow("no such tab") << QJsonValue(u"advanced"_s) << u"general"_s;
        QTest::newRow("not text") << QJsonValue(3) << u"general"_s;
    }
    void tabIsRemembered()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, opens);
        Fixture f;
        f.settings().setValue(SettingsWindow::tabKey, stored);
        {
            // The inner block destroys this window before the next one is built, so the reopened
            // window can know the last tab only from the settings.
            SettingsWindow window(*f.model);
            QCOMPARE(window.currentTag(), opens);
            QCOMPARE(window.tabs()->size(), QSize(560, 420));
            // Index 3 is Privacy and index 1 is Locations. Each change is stored at once, not when
            // the window closes, and the tabs keep the same size whichever pane is shown.
            window.tabs()->setCurrentIndex(3);
            QCOMPARE(f.settings().value(SettingsWindow::tabKey), QJsonValue(u"privacy"_s));
            window.tabs()->setCurrentIndex(1);
            QCOMPARE(window.tabs()->size(), QSize(560, 420));
        }
        SettingsWindow reopened(*f.model);
        QCOMPARE(reopened.currentTag(), u"locations"_s);
    }

    // The tabs clicked as a person does: the Quick Find shortcut is the kit's key cap in
    // its outlined look, reading the shortcut whole, and the privacy promise's mark is the
    // kit's symbol; no pane draws its own copy of either.
    void panesUseTheKitsMarks()
    {
        // Set before the window is built, because the Quick Find section shows its key cap on X11
        // but not on Wayland.
        const test::ScopedEnvironment session("XDG_SESSION_TYPE", u"x11"_s);
        Fixture f;
        // Starts on Privacy, so that the click on the first tab really changes the pane.
        f.settings().setValue(SettingsWindow::tabKey, QJsonValue(u"privacy"_s));
        SettingsWindow window(*f.model);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTabBar *bar = window.tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QCOMPARE(window.currentTag(), u"general"_s);
        auto *cap = window.findChild<Keycap *>(u"shortcutKeycap"_s);
        QVERIFY(cap && cap->isVisibleTo(&window));
        QCOMPARE(cap->look(), Keycap::Look::outlined);
        QVERIFY(cap->text().contains(u"Super"_s));
        // The cap must be wider than its own text in this font, which leaves room for the whole
        // shortcut and some padding.
        QVERIFY(cap->sizeHint().width()
            > QFontMetrics(Theme::roundedFont(12, QFont::Medium)).horizontalAdvance(cap->text()));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        QCOMPARE(window.currentTag(), u"privacy"_s);
        QStringList marks;
        // Collects every symbol on the pane rather than stopping at the first match, so a failure
        // prints what was found instead.
        for (const SymbolGlyph *glyph :
            window.tabs()->currentWidget()->findChildren<SymbolGlyph *>())
            marks << glyph->symbol();
        QVERIFY2(marks.contains(u"checkmark.shield.fill"_s), qPrintable(marks.join(u", ")));
    }

    // The stored text is matched exactly, with case: "dark" selects the dark tile, while "Dark"
    // counts as unknown and falls back to the system tile, as do a missing value and a boolean.
    void appearanceTilesStoreAndApply_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("selected");
        QTest::newRow("nothing") << QJsonValue() << u"system"_s;
        QTest::newRow("light") << QJsonValue(u"light"_s) << u"light"_s;
        QTest::newRow("dark") << QJsonValue(u"dark"_s) << u"dark"_s;
        QTest::newRow("other text") << QJsonValue(u"Dark"_s) << u"system"_s;
        QTest::newRow("not text") << QJsonValue(true) << u"system"_s;
    }
    void appearanceTilesStoreAndApply()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, selected);
        Fixture f;
        f.settings().setValue(AppearanceSetting::key, stored);
        GeneralSettings pane(*f.model);
        AppearancePicker *picker = pane.appearancePicker();
        QCOMPARE(picker->selection().rawValue(), selected);
        // Looks at all the tiles, so a second tile left selected fails as well as a wrong one.
        for (const AppearanceSetting s : AppearanceSetting::allCases())
            QCOMPARE(picker->tile(s)->isSelected(), s.rawValue() == selected);
        QCOMPARE(picker->tile(AppearanceSetting::dark)->accessibleName(), u"Dark appearance"_s);

        picker->tile(AppearanceSetting::dark)->click();
        QCOMPARE(f.settings().value(AppearanceSetting::key), QJsonValue(u"dark"_s));
        QCOMPARE(Theme::applicationOverride(), std::optional(Appearance::dark));
        // The tiles act as radio buttons, not toggles: a second click must not clear the
        // selection.
        picker->tile(AppearanceSetting::dark)->click(); // the same tile again: still dark
        QVERIFY(picker->tile(AppearanceSetting::dark)->isSelected());
        picker->tile(AppearanceSetting::system)->click();
        QCOMPARE(f.settings().value(AppearanceSetting::key), QJsonValue(u"system"_s));
        // Following the system means having no override at all, rather than an override that holds
        // the system's present appearance.
        QCOMPARE(Theme::applicationOverride(), std::nullopt);
        // A value written elsewhere shows at once.
        f.settings().setValue(AppearanceSetting::key, u"light"_s);
        QVERIFY(picker->tile(AppearanceSetting::light)->isSelected());
    }

    void autoNameModeIsStoredAndExplained()
    {
        Fixture f;
        GeneralSettings pane(*f.model);
        QComboBox *picker = pane.autoNamePicker();
        QCOMPARE(picker->currentData().toString(), u"suggest"_s);
        QCOMPARE(pane.autoNameExplanation()->text(),
            u"Folby suggests a name; you approve it in Auto-name."_s);
        // Found by its data, which is the stored value, so the test doesn't depend on the order of
        // the entries.
        const int automatic = picker->findData(u"auto"_s);
        QCOMPARE(picker->itemText(automatic), u"Automatic"_s);
        picker->setCurrentIndex(automatic);
        // QComboBox emits activated only when a person chooses an entry, not for setCurrentIndex,
        // so the test has to send it for the choice to be stored.
        emit picker->activated(automatic);
        QCOMPARE(f.settings().value(AutoNameMode::settingsKey()), QJsonValue(u"auto"_s));
        // Switching to Automatic stores a second key beside the mode itself.
        QVERIFY(f.settings().contains(u"autoNameSince"_s));
        QCOMPARE(pane.autoNameExplanation()->text(),
            u"New screenshots and downloads are renamed as they arrive. Undo any rename from History."_s);
        // The change goes through the model and not the picker, yet both the picker and its
        // explanation must follow without the pane being rebuilt.
        f.model->setAutoNameMode(AutoNameMode::Off); // changed elsewhere
        QCOMPARE(picker->currentData().toString(), u"off"_s);
        QCOMPARE(pane.autoNameExplanation()->text(), u"Folby leaves file names alone."_s);
    }

    void switchesFollowTheirKeysAndTheModel()
    {
        Fixture f;
        GeneralSettings pane(*f.model);
        QVERIFY(pane.traySwitch()->isChecked()); // default on
        pane.traySwitch()->click();
        QCOMPARE(f.settings().value(u"menuBarEnabled"_s), QJsonValue(false));
        // The opposite direction: the click wrote the key, and now a write to the key has to move
        // the switch.
        f.settings().setValue(u"menuBarEnabled"_s, true);
        QVERIFY(pane.traySwitch()->isChecked());

        f.model->togglePause(); // paused from the tray menu
        QVERIFY(pane.pauseSwitch()->isChecked());
        // Attached after the first pause, so it counts the click alone. Exactly one signal shows
        // that the switch, when it follows the model, doesn't toggle the pause a second time.
        QSignalSpy paused(f.model.get(), &AppModel::pausedChanged);
        pane.pauseSwitch()->click();
        QCOMPARE(paused.size(), 1);
        QVERIFY(!f.model->paused());
        QVERIFY(!pane.pauseSwitch()->isChecked());

        QVERIFY(GeneralSettings::shortcutCaption().contains(u"Ctrl+Y previews"_s));
        QVERIFY(!GeneralSettings::shortcutCaption().contains(u"Space previews"_s));
    }

    // The switch must show what the backend reports after the write, not what was clicked. In the
    // last row the write returns success but the state stays off, so the switch goes back to off
    // and the problem is shown.
    void loginSwitchShowsTheRealStatus_data()
    {
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<bool>("writeSticks");
        QTest::addColumn<bool>("shownAfter");
        QTest::addColumn<bool>("problemShown");
        QTest::newRow("registered") << false << true << true << false;
        QTest::newRow("write fails") << true << false << false << true;
        QTest::newRow("write reports success but nothing changed")
            << false << false << false << true;
    }
    void loginSwitchShowsTheRealStatus()
    {
        QFETCH(bool, writeFails);
        QFETCH(bool, writeSticks);
        QFETCH(bool, shownAfter);
        QFETCH(bool, problemShown);
        // The fake backend stays installed until cleanup() runs, after this function's locals are
        // gone. Shared pointers held by its lambdas keep the state valid that long.
        auto enabled = std::make_shared<bool>(false);
        auto calls = std::make_shared<QList<bool>>();
        setLoginItemForTesting(LoginItemBackend { [enabled] { return *enabled; },
            [=](bool on) {
                *calls << on;
                if (writeFails)
                    return Result<void>::failure(u"Couldn't write the autostart entry."_s);
                if (writeSticks)
                    *enabled = on;
                return Result<void>::success();
            } });
        Fixture f;
        GeneralSettings pane(*f.model);
        QVERIFY(!pane.loginSwitch()->isChecked());
        pane.loginSwitch()->click();
        // One write only: when the switch falls back to off after a failure, that must not reach
        // the backend as a request to turn the login item off.
        QCOMPARE(*calls, QList<bool> { true });
        QCOMPARE(pane.loginSwitch()->isChecked(), shownAfter);
        QCOMPARE(pane.loginProblem()->isVisibleTo(&pane), problemShown);
        // The backend's own words are shown; for a write that claimed success there is no such
        // text to compare.
        if (writeFails)
            QCOMPARE(pane.loginProblem()->text(), u"Couldn't write the autostart entry."_s);
    }

    // offsets are the rows to move and destination is a gap in the list as it was before the move,
    // so 4 means after the last of the four rules. Moving rows 0 and 1 to gap 3 puts them before
    // cleanName: oldest stays, then come preferredFolder and highestResolution, then cleanName.
    // Gap 1 for row 1 changes nothing.
    void keeperRulesMove_data()
    {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<int>("destination");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("oldest to the top") << QList<int> { 2 } << 0
                                           << QStringList { u"oldest"_s, u"preferredFolder"_s,
                                                  u"highestResolution"_s, u"cleanName"_s };
        QTest::newRow("first to the end") << QList<int> { 0 } << 4
                                          << QStringList { u"highestResolution"_s, u"oldest"_s,
                                                 u"cleanName"_s, u"preferredFolder"_s };
        QTest::newRow("onto itself") << QList<int> { 1 } << 1
                                     << QStringList { u"preferredFolder"_s, u"highestResolution"_s,
                                            u"oldest"_s, u"cleanName"_s };
        QTest::newRow("two rows down") << QList<int> { 0, 1 } << 3
                                       << QStringList { u"oldest"_s, u"preferredFolder"_s,
                                              u"highestResolution"_s, u"cleanName"_s };
    }
    void keeperRulesMove()
    {
        QFETCH(QList<int>, offsets);
        QFETCH(int, destination);
        QFETCH(QStringList, expected);
        // moved() is static and returns a new list, so the order can be checked without a pane or
        // settings.
        QCOMPARE(rawValues(CleanupSettings::moved(KeeperRule::allCases(), offsets, destination)),
            expected);
    }

    void keeperOrderIsStoredAndReopened()
    {
        Fixture f;
        // As many entries as there are rules, so a check of the length alone would accept it;
        // "nope" has to be recognised as no rule, which makes the whole stored order invalid.
        f.settings().setStringList(
            KeeperSettings::key, { u"oldest"_s, u"cleanName"_s, u"nope"_s, u"preferredFolder"_s });
        {
            SettingsWindow window(*f.model);
            // Four entries, one no rule: the default order.
            QCOMPARE(window.cleanup()->order(), KeeperRule::allCases());
            QCOMPARE(window.cleanup()->list()->item(2)->text(), u"Keep the oldest copy"_s);
            // In the default order row 2 is the oldest-copy rule, so this moves it to the top, and
            // the move itself stores the new order.
            window.cleanup()->move({ 2 }, 0);
        }
        const QStringList stored { u"oldest"_s, u"preferredFolder"_s, u"highestResolution"_s,
            u"cleanName"_s };
        QCOMPARE(f.settings().stringList(KeeperSettings::key), std::optional(stored));
        SettingsWindow reopened(*f.model);
        QCOMPARE(rawValues(reopened.cleanup()->order()), stored);
        QCOMPARE(reopened.cleanup()->list()->item(0)->text(), u"Keep the oldest copy"_s);
        // The keyboard moves the selected rule too.
        QListWidget *list = reopened.cleanup()->list();
        // Row 3 is cleanName. Alt+Up swaps it with highestResolution, so it must be stored at
        // index 2.
        list->setCurrentRow(3);
        QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(f.settings().stringList(KeeperSettings::key)->at(2), u"cleanName"_s);
    }

    void locationsFollowTheRoots()
    {
        Fixture f;
        const QString docs = f.scratch.write(u"Documents/a.txt"_s, "a");
        const QString music = f.scratch.write(u"Music/b.mp3"_s, "b");
        Q_UNUSED(docs);
        Q_UNUSED(music);
        LocationsSettings pane(*f.model);
        QCOMPARE(pane.rowCount(), 0);
        // One answer with two folders, so a single request adds two rows. They don't appear at
        // once, which is why the count is retried.
        FolderPicker::setNextAnswer(
            QStringList { f.scratch.home() + u"/Documents"_s, f.scratch.home() + u"/Music"_s });
        pane.addLocation();
        QTRY_COMPARE(pane.rowCount(), 2);
        // A copy taken before the removal, so roots.at(1) can still be compared with the one root
        // left in the model.
        const QList<IndexRoot> roots = f.model->roots();
        QCOMPARE(roots.size(), 2);
        QCOMPARE(roots.at(0).kind, u"folder"_s);
        pane.remove(roots.at(0));
        QTRY_COMPARE(pane.rowCount(), 1);
        QCOMPARE(f.model->roots().at(0).path, roots.at(1).path);
        // Removing a location takes it out of the library only; the files on disk must still be
        // there.
        QVERIFY(QFileInfo::exists(f.scratch.home() + u"/Documents/a.txt"_s));
        // An empty answer is how the picker reports a cancel, and it must add no row.
        FolderPicker::setNextAnswer(QStringList {}); // cancelled
        pane.addLocation();
        QCOMPARE(pane.rowCount(), 1);
    }

    // A location inside or around another says so on its row.
    void locationsInsideOthersAreNoted()
    {
        Fixture f;
        f.scratch.write(u"Documents/Invoices/a.pdf"_s, "a");
        f.scratch.write(u"Documents/Old/b.pdf"_s, "b");
        LocationsSettings pane(*f.model);
        FolderPicker::setNextAnswer(QStringList { f.scratch.home() + u"/Documents"_s });
        pane.addLocation();
        QTRY_COMPARE(pane.rowCount(), 1);
        // The note depends on how the locations relate to each other, so Documents alone has none.
        QVERIFY(pane.findChildren<QLabel *>(u"locations.note"_s).isEmpty());
        FolderPicker::setNextAnswer(QStringList {
            f.scratch.home() + u"/Documents/Invoices"_s, f.scratch.home() + u"/Documents/Old"_s });
        pane.addLocation();
        QTRY_COMPARE(pane.rowCount(), 3);
        QStringList notes;
        for (QLabel *note : pane.findChildren<QLabel *>(u"locations.note"_s))
            notes << note->text();
        // Sorted so that the order of the rows doesn't matter; "Includes" then comes before the
        // two "Inside" notes.
        notes.sort();
        QCOMPARE(notes,
            QStringList({ u"Includes Invoices and Old, listed on their own."_s,
                u"Inside Documents, which shows its files too."_s,
                u"Inside Documents, which shows its files too."_s }));
    }

    // A row gives either a path relative to home or an absolute one; when absolute is filled, it
    // wins. /Volumes itself is an ordinary folder, and only something inside it, such as
    // /Volumes/Backup, gets the drive symbol.
    void locationRowTexts_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("absolute");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("shown");
        QTest::newRow("home") << u""_s << u""_s << u"folder"_s << u"~"_s;
        QTest::newRow("under home")
            << u"/Pictures/2024"_s << u""_s << u"folder"_s << u"~/Pictures/2024"_s;
        QTest::newRow("external") << u""_s << u"/Volumes/Backup"_s << u"externaldrive"_s
                                  << u"/Volumes/Backup"_s;
        QTest::newRow("the volumes folder")
            << u""_s << u"/Volumes"_s << u"folder"_s << u"/Volumes"_s;
        QTest::newRow("removable medium")
            << u""_s << u"/media/ann/USB"_s << u"externaldrive"_s << u"/media/ann/USB"_s;
    }
    void locationRowTexts()
    {
        QFETCH(QString, relative);
        QFETCH(QString, absolute);
        QFETCH(QString, symbol);
        QFETCH(QString, shown);
        // Built before home() is asked for, and kept until the end. Both functions under test are
        // static, so no model or pane is needed.
        ScratchEngine scratch;
        const QString path = absolute.isEmpty() ? DataDirectory::home() + relative : absolute;
        QCOMPARE(LocationsSettings::symbolFor(path), symbol);
        QCOMPARE(LocationsSettings::abbreviated(path), shown);
    }

    // "Add Location…" opens the folder picker at home, or at the folder chosen last,
    // wherever the program was started from.
    void addLocationPickerStartsAtHome()
    {
        Fixture f;
        // This is the Documents folder that holds the file, not the path of the file.
        const QString docs = QFileInfo(f.scratch.write(u"Documents/a.txt"_s, "a")).absolutePath();
        QTemporaryDir elsewhere;
        const QString before = QDir::currentPath();
        // Moves the process somewhere unrelated, so a dialog that simply opened in the current
        // directory would fail the comparison.
        QDir::setCurrent(elsewhere.path());
        LocationsSettings pane(*f.model);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        auto *add = pane.findChild<QPushButton *>(u"locations.add"_s);
        QVERIFY(add);
        // Clicks the button, notes the folder the dialog shows and hands the dialog to answer. The
        // click does not return while the modal dialog is open, so the timer is set first and
        // fires inside the dialog's own event loop. Each answer must close the dialog, or the
        // click would never return.
        const auto pickerDirectory = [&](const std::function<void(QFileDialog *)> &answer) {
            QString shown;
            QTimer::singleShot(0, &pane, [&] {
                QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                // Canonical on both sides of the comparison, so a symbolic link in the temporary
                // path makes no difference.
                shown = QDir(dialog->directory()).canonicalPath();
                answer(dialog);
            });
            QTest::mouseClick(add, Qt::LeftButton);
            return shown;
        };
        QCOMPARE(pickerDirectory([](QFileDialog *d) { d->reject(); }),
            QDir(f.scratch.home()).canonicalPath());
        pickerDirectory([&](QFileDialog *d) {
            d->selectFile(docs);
            // QFileDialog declares accept() as protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(d, "accept");
        });
        QTRY_COMPARE(pane.rowCount(), 1);
        // The next dialog opens inside the folder that was chosen, not in the folder that contains
        // it.
        QCOMPARE(pickerDirectory([](QFileDialog *d) { d->reject(); }), QDir(docs).canonicalPath());
        // The current directory is shared by the whole process, and the temporary one is deleted
        // when this test ends.
        QDir::setCurrent(before);
    }

    // The folder dialog opened from a dark window is dark too, and is titled as a
    // dialog (its message is a sentence inside it, not its title).
    void folderDialogTitledAndDark()
    {
        Fixture f;
        LocationsSettings pane(*f.model);
        Theme::setWindowAppearance(&pane, Appearance::dark);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QString title;
        QColor window;
        // The title and colour are copied out while the dialog is open, because it can't be
        // examined once the click has returned. Rejecting it is what lets the click return.
        QTimer::singleShot(0, &pane, [&] {
            QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            title = dialog->windowTitle();
            window = dialog->palette().color(QPalette::Window);
            dialog->reject();
        });
        QTest::mouseClick(pane.findChild<QPushButton *>(u"locations.add"_s), Qt::LeftButton);
        QCOMPARE(title, u"Choose Folders"_s);
        QCOMPARE(window, Theme::background.resolve(Appearance::dark));
    }

    // On Wayland the Quick Find section shows no key cap and no key caption, and says
    // where Quick Find opens instead.
    void quickFindSectionWithoutGlobalKeys_data()
    {
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<bool>("keyShown");
        QTest::newRow("x11") << QByteArray("x11") << true;
        QTest::newRow("wayland") << QByteArray("wayland") << false;
    }

    void quickFindSectionWithoutGlobalKeys()
    {
        QFETCH(QByteArray, session);
        QFETCH(bool, keyShown);
        // Has to be in place before the pane is built, since the session type decides which labels
        // the section gets.
        const test::ScopedEnvironment sessionType("XDG_SESSION_TYPE", QString::fromLatin1(session));
        Fixture f;
        GeneralSettings pane(*f.model);
        // Without global keys the caption must not exist at all; being hidden is not enough.
        QCOMPARE(pane.findChild<QLabel *>(u"settings.shortcutCaption"_s) != nullptr, keyShown);
        bool capShown = false;
        // Searches for the shortcut in two passes: visible labels by their text, then visible
        // widgets by their accessible name, which also finds a key cap that paints its own text.
        // The label that explains the missing shortcut is left out of the first pass, as it may
        // name the key.
        for (const QLabel *label : pane.findChildren<QLabel *>())
            capShown |= label->isVisibleTo(&pane) && label->text().contains(u"Super"_s)
                && label->objectName() != u"settings.shortcutUnavailable";
        for (const QWidget *w : pane.findChildren<QWidget *>())
            capShown |= w->isVisibleTo(&pane) && w->accessibleName().contains(u"Super"_s);
        QCOMPARE(capShown, keyShown);
        if (!keyShown) {
            auto *instead = pane.findChild<QLabel *>(u"settings.shortcutUnavailable"_s);
            QVERIFY(instead->isVisibleTo(&pane));
            QCOMPARE(instead->text(), GeneralSettings::noShortcutCaption());
            // No tray offscreen: the main window's menu, never a missing tray.
            QVERIFY(instead->text().endsWith(u"Quick Find opens from Folby\u2019s View menu."_s));
            QVERIFY(!instead->text().contains(u"tray"_s));
        }
    }

    // The application's hot key that could not be grabbed: the Quick Find section says
    // why, as soon as the grab fails.
    void quickFindSectionTellsWhyTheKeyFailed()
    {
        // An X11 session makes the section offer the shortcut, while the removed DISPLAY makes the
        // grab itself fail.
        const test::ScopedEnvironment noDisplay { { "XDG_SESSION_TYPE", u"x11"_s },
            { "DISPLAY", std::nullopt } };
        Fixture f;
        GeneralSettings pane(*f.model);
        auto *why = pane.findChild<QLabel *>(u"settings.shortcutUnavailable"_s);
        // The label is found before the grab is tried, so its later text can only come from the
        // open pane reacting to the failure.
        QVERIFY(why);
        // The hot key is shared by the whole process, so it is released first and the next call
        // starts from an unregistered key.
        GlobalHotKey::shared().unregisterHotKey();
        QVERIFY(!GlobalHotKey::shared().registerHotKey());
        QVERIFY(why->isVisibleTo(&pane));
        QCOMPARE(why->text(), GlobalHotKey::shared().failureReason());
        QVERIFY(why->text().contains(u"no X display"_s));
    }

    // Every section of General has the same kind of header, Updates too.
    void sectionHeadersAlike()
    {
        Fixture f;
        GeneralSettings pane(*f.model);
        QStringList headers;
        for (const QLabel *label : pane.findChildren<QLabel *>(u"formSectionHeader"_s))
            headers << label->text();
        QVERIFY2(headers.contains(u"Updates"_s), qPrintable(headers.join(u", "_s)));
        QVERIFY(headers.contains(u"Quick Find"_s));
        // Counts all labels with this text, whatever their object name: a second heading drawn
        // beside the shared kind would make it 2.
        int updates = 0;
        for (const QLabel *label : pane.findChildren<QLabel *>())
            updates += label->text() == u"Updates";
        QCOMPARE(updates, 1);
    }

    // The Privacy pane, opened by a click on its tab, speaks of what Linux desktops have.
    void privacySpeaksLinux()
    {
        Fixture f;
        SettingsWindow window(*f.model);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTabBar *bar = window.tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        QCOMPARE(window.tabs()->currentWidget(), window.privacy());
        // Labels and buttons are gathered into one text, so a forbidden word is found wherever on
        // the pane it stands.
        QStringList texts;
        for (const QLabel *label : window.privacy()->findChildren<QLabel *>())
            texts << label->text();
        for (const QAbstractButton *button : window.privacy()->findChildren<QAbstractButton *>())
            texts << button->text();
        const QString all = texts.join(u'\n');
        // The search is case-sensitive, so "cloud" doesn't cover "iCloud" and both are listed. It
        // also matches inside longer words.
        for (const QString &word :
            { u"Photos"_s, u"Mail"_s, u"Mac"_s, u"Finder"_s, u"iCloud"_s, u"macOS"_s, u"cloud"_s })
            QVERIFY2(!all.contains(word), qPrintable(word));
        QVERIFY(all.contains(
            u"Folby never touches the system, apps\' insides or files that are open."_s));
    }

    void privacyShowsTheDataFolder()
    {
        Fixture f;
        SettingsWindow window(*f.model);
        auto *show = window.privacy()->findChild<QPushButton *>(u"privacy.showLibrary"_s);
        QVERIFY(show);
        show->click();
        // Exactly one path is handed over, the data directory itself and not a file within it.
        QCOMPARE(ShowInFiles::lastPaths(), QStringList { DataDirectory::root() });
    }
};

// As the test class is defined in this .cpp file, its moc output is included after it.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
