#include "FolbyEngine/Engine.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/FileListLoader.h"
#include "FolbyUI/Preview/PreviewWindow.h"
#include "FolbyUI/Preview/QuickLook.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ScratchEngine.h"
#include "tests/support/TempTree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QtTest>

using namespace folby;
using namespace Qt::Literals::StringLiterals;
using folby::test::ScratchEngine;
using folby::test::TempTree;

class TestPreview : public QObject
{
    Q_OBJECT

    TempTree m_tree;
    QList<QUrl> m_three;

private slots:
    void initTestCase()
    {
        Theme::install();
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(m_tree.path(u"photo.png"_s)));
        m_tree.write(u"notes.txt"_s, "first line\nsecond line");
        m_tree.write(u"archive.zip"_s, "PK");
        for (const QString &name : { u"photo.png"_s, u"notes.txt"_s, u"archive.zip"_s })
            m_three << QUrl::fromLocalFile(m_tree.path(name));
    }

    void cleanup() { QuickLook::shared().close(); }

    void emptyListDoesNothing()
    {
        QuickLook &ql = QuickLook::shared();
        ql.show({}, 0);
        QVERIFY(!ql.isVisible());
        QVERIFY(!ql.window() || !ql.window()->isVisible());
    }

    void positionIsClamped_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("shown");
        QTest::newRow("past the end") << 7 << 2;
        QTest::newRow("before the start") << -2 << 0;
        QTest::newRow("inside") << 1 << 1;
    }
    void positionIsClamped()
    {
        QFETCH(int, asked);
        QFETCH(int, shown);
        QuickLook &ql = QuickLook::shared();
        ql.show(m_three, asked);
        QVERIFY(ql.isVisible());
        QCOMPARE(ql.currentIndex(), shown);
        QCOMPARE(ql.item(3), QUrl());
        QCOMPARE(ql.item(shown), m_three.at(shown));
    }

    // Each kind of file shows its own way. The keys go to the preview whatever was
    // clicked last: the arrows page, Space closes, and the list stays.
    void pagesAndCloses()
    {
        QuickLook &ql = QuickLook::shared();
        ql.show(m_three, 0);
        PreviewWindow *w = ql.window();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTRY_COMPARE(w->contentKind(), u"picture"_s);
        const auto press = [](Qt::Key key) {
            QVERIFY(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), key);
        };
        press(Qt::Key_Right);
        QCOMPARE(ql.currentIndex(), 1);
        QTRY_COMPARE(w->contentKind(), u"text"_s);
        press(Qt::Key_Down);
        QTRY_COMPARE(w->contentKind(), u"icon"_s);
        press(Qt::Key_Right); // stays on the last
        QCOMPARE(ql.currentIndex(), 2);
        press(Qt::Key_Left);
        QCOMPARE(ql.currentIndex(), 1);

        // After a click on ‹ or ›, the keys still page and close.
        auto *previous = w->findChild<QAbstractButton *>(u"preview.previous"_s);
        auto *next = w->findChild<QAbstractButton *>(u"preview.next"_s);
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(ql.currentIndex(), 0);
        press(Qt::Key_Right);
        QCOMPARE(ql.currentIndex(), 1);
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(ql.currentIndex(), 2);
        press(Qt::Key_Up);
        QCOMPARE(ql.currentIndex(), 1);
        press(Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        QTRY_VERIFY(!ql.isVisible());

        ql.show(m_three, 1);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(ql.currentIndex(), 2);
        // Showing again while visible takes the new list in place.
        ql.show(m_three.mid(0, 2), 0);
        QCOMPARE(w->items().size(), 2);
        QVERIFY(w->isVisible());

        QSignalSpy hidden(&ql, &QuickLook::visibleChanged);
        press(Qt::Key_Space);
        QVERIFY(!w->isVisible());
        QTRY_VERIFY(!ql.isVisible());
        QCOMPARE(ql.urls().size(), 2);
    }

    // A very long name is shortened: the window stays within the screen's free area, its
    // place in the list in view, also for the files after it.
    void longNameStaysOnScreen()
    {
        const QString name = QString(230, u'n') + u".png"_s;
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        QVERIFY(picture.save(m_tree.path(name)));
        QuickLook &ql = QuickLook::shared();
        ql.show({ QUrl::fromLocalFile(m_tree.path(name)), m_three.at(0) }, 0);
        PreviewWindow *w = ql.window();
        QVERIFY(QTest::qWaitForWindowActive(w));
        const QRect free = w->screen()->availableGeometry();
        const auto fits = [&] {
            const QWidget *position = w->findChild<QWidget *>(u"preview.position"_s);
            return w->frameGeometry().width() <= free.width()
                && w->frameGeometry().height() <= free.height()
                && position->geometry().right() < w->width();
        };
        QVERIFY(fits());
        QCOMPARE(w->findChild<QWidget *>(u"preview.name"_s)->accessibleName(), name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(ql.currentIndex(), 1);
        QVERIFY(fits());
    }

    // A list longer than the records read so far: the preview counts every listed file
    // and pages on past them, each file read as the preview reaches it.
    void pagesTheWholeList()
    {
        ScratchEngine scratch;
        const int count = int(FileListLoader::firstPage) + 30;
        for (int i = 0; i < count; ++i)
            scratch.write(
                u"Documents/note-%1.txt"_s.arg(i, 3, 10, QChar(u'0')), QByteArray(i + 1, 'n'));
        scratch.indexHome();
        AppModel model(scratch.engine(), scratch.settings());
        QuickLook::shared().attach(model);
        model.setSortOverride(ResultSort::largest);
        model.setSelection(SidebarItem::forCategory(FileCategory::documents));
        QVERIFY(QTest::qWaitFor(
            [&] { return !model.isLoadingFiles() && model.files().size() == count; }, 10000));
        // The last row read with the list: the one after it is not read yet.
        qsizetype last = 0;
        while (last + 1 < count && model.files().isRead(last + 1))
            ++last;
        QVERIFY(last + 1 < count);
        model.setQuickLookURL(QUrl::fromLocalFile(model.files().at(last).path));
        PreviewWindow *w = QuickLook::shared().window();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(QuickLook::shared().urls().size(), count);
        const auto *position = w->findChild<QLabel *>(u"preview.position"_s);
        QCOMPARE(position->text(), u"%1 of %2"_s.arg(last + 1).arg(count));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(QuickLook::shared().currentIndex(), last + 1);
        QCOMPARE(position->text(), u"%1 of %2"_s.arg(last + 2).arg(count));
        // Largest first: row r holds note number count - 1 - r.
        const QString expected = u"note-%1.txt"_s.arg(count - 2 - last, 3, 10, QChar(u'0'));
        QTRY_COMPARE(w->findChild<QWidget *>(u"preview.name"_s)->accessibleName(), expected);
        QTRY_COMPARE(w->contentKind(), u"text"_s);
        QCOMPARE(QuickLook::shared().item(int(last + 1)).fileName(), expected);
    }

    // The model opens the preview over its listed files at the chosen one, and closes it.
    void followsTheModel()
    {
        ScratchEngine scratch;
        AppModel model(scratch.engine(), scratch.settings());
        QuickLook::shared().attach(model);
        FileList files;
        for (const QUrl &u : m_three)
            files << test::listedFile(files.size() + 1, u.toLocalFile());
        model.setFiles(files);
        model.setQuickLookURL(m_three.at(1));
        QVERIFY(QuickLook::shared().isVisible());
        QCOMPARE(QuickLook::shared().urls(), m_three);
        QCOMPARE(QuickLook::shared().currentIndex(), 1);
        model.setQuickLookURL({});
        QVERIFY(!QuickLook::shared().isVisible());
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
