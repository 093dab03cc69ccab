#pragma once

#include "FolbyEngine/Engine.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/SqlConnection.h"
#include "FolbyStore/Sql/SqlPool.h"
#include "FolbyUI/Model/AppModel.h"
#include "tests/support/ScratchEngine.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace folby::test {

// The app model on a scratch library that the test seeds before the model starts: the
// test writes and indexes its files, stores what it needs straight into the index,
// then calls start().
struct SeededModel
{
    // The test reads and seeds the index directly; the screens read through the library.
    SqlPool::AllowGuiThread seeding;
    ScratchEngine scratch;
    std::unique_ptr<AppModel> model;

    SeededModel()
    {
        // No enrichment pass rewrites what the test stores.
        scratch.engine().setPaused(true).waitForFinished();
    }

    void start() { model = std::make_unique<AppModel>(scratch.engine(), scratch.settings()); }

    // The indexed record of a file below the scratch home.
    FileItem file(const QString &relative) const
    {
        return scratch.engine().db().file(scratch.home() + u'/' + relative).value();
    }
    void exec(const QString &sql)
    {
        scratch.engine().db().writer().withWriter([&](SqlConnection &c) { c.execute(sql); });
    }
    // Starts a file operation through the model and waits for its report.
    bool run(const std::function<void()> &operation)
    {
        QSignalSpy done(model.get(), &AppModel::operationFinished);
        operation();
        return QTest::qWaitFor([&] { return !done.isEmpty(); }, 15000);
    }
};

} // namespace folby::test
