#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/QuickFind/QuickFindController.h"
#include "FolbyUI/QuickFind/QuickFindPanel.h"
#include "FolbyUI/QuickFind/QuickFindState.h"

namespace folby::SelfTestSections {

void quickFind(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Quick Find"));
    QuickFindController &controller = QuickFindController::shared();
    // The self-test grabs no key of the desktop: the panel is what it checks.
    controller.attach(*c.model, false);
    controller.show();
    const auto shown = [&] { return controller.panel() && controller.panel()->isVisible(); };
    SelfTest::check(SelfTest::waitUntil(2, shown), QStringLiteral("panel appears"));
    if (QuickFindPanel *panel = controller.panel()) {
        const QMargins margins = panel->contentsMargins();
        SelfTest::check(margins.top() == 0 && margins.bottom() == 0,
            QStringLiteral("panel content isn't pushed down by the title bar (insets %1.0, %2.0)")
                .arg(margins.top())
                .arg(margins.bottom()));
    }
    controller.state().setQuery(QStringLiteral("boarding pass"));
    const auto found = [&] {
        const auto &results = controller.state().results();
        return std::any_of(results.begin(), results.end(),
            [](const FileItem &f) { return f.name.startsWith(QStringLiteral("boarding-pass")); });
    };
    SelfTest::check(SelfTest::waitUntil(3, found), QStringLiteral("finds \u201Cboarding pass\u201D"));
    controller.hide();
    SelfTest::check(!controller.panel() || !controller.panel()->isVisible(), QStringLiteral("panel hides"));
}

} // namespace folby::SelfTestSections
