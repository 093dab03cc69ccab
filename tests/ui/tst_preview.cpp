#include "FolbyEngine/Engine.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Preview/PreviewWindow.h"
#include "FolbyUI/Preview/QuickLook.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/ScratchEngine.h"
#include "tests/support/TempTree.h"

#include <QImage>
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

    // Each kind of file shows its own way; arrows page, Space closes and the list stays.
    void pagesAndCloses()
    {
        QuickLook &ql = QuickLook::shared();
        ql.show(m_three, 0);
        PreviewWindow *w = ql.window();
        QTRY_COMPARE(w->contentKind(), u"picture"_s);
        QTest::keyClick(w, Qt::Key_Right);
        QCOMPARE(ql.currentIndex(), 1);
        QTRY_COMPARE(w->contentKind(), u"text"_s);
        QTest::keyClick(w, Qt::Key_Down);
        QTRY_COMPARE(w->contentKind(), u"icon"_s);
        QTest::keyClick(w, Qt::Key_Right); // stays on the last
        QCOMPARE(ql.currentIndex(), 2);
        QTest::keyClick(w, Qt::Key_Left);
        QCOMPARE(ql.currentIndex(), 1);

        // Showing again while visible takes the new list in place.
        ql.show(m_three.mid(0, 2), 0);
        QCOMPARE(w->items().size(), 2);
        QVERIFY(w->isVisible());

        QSignalSpy hidden(&ql, &QuickLook::visibleChanged);
        QTest::keyClick(w, Qt::Key_Space);
        QVERIFY(!w->isVisible());
        QTRY_VERIFY(!ql.isVisible());
        QCOMPARE(ql.urls().size(), 2);
    }

    // The model opens the preview over its listed files at the chosen one, and closes it.
    void followsTheModel()
    {
        ScratchEngine scratch;
        AppModel model(scratch.engine(), scratch.settings());
        QuickLook::shared().attach(model);
        FileList files;
        for (const QUrl &u : m_three) {
            FileItem f;
            f.id = files.size() + 1;
            f.path = u.toLocalFile();
            f.name = QFileInfo(f.path).fileName();
            files << f;
        }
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
