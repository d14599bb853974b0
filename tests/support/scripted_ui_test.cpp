#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/scripted_ui.h"

namespace brevik::test {
namespace {

// The fixtures' TearDown check: any kind of scripted answer left over fails the test, unless
// the test said why it leaves it.
TEST(ScriptedUiTest, AnswersLeftOverFailTheTestUnlessLeftOnPurpose) {
    const struct Case {
        const char* what;
        std::function<void(ScriptedUi&)> script;
    } cases[] = {
        {"answer", [](ScriptedUi& ui) { ui.Answer(Answer::Ok); }},
        {"file", [](ScriptedUi& ui) { ui.ChooseFile("/sounds/kick.wav"); }},
        {"cancelled file dialog", [](ScriptedUi& ui) { ui.CancelFileDialog(); }},
        {"rate", [](ScriptedUi& ui) { ui.EnterRate(22050); }},
        {"preparation", [](ScriptedUi& ui) { ui.ChoosePrepare({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUi leftOver;
        c.script(leftOver);
        EXPECT_NONFATAL_FAILURE(leftOver.ExpectScriptUsedUp(), "left scripted answers unused");

        ScriptedUi onPurpose;
        c.script(onPurpose);
        onPurpose.LeaveScriptUnused("the flow may end before it asks");
        onPurpose.ExpectScriptUsedUp();
    }
    // Used up: nothing to report.
    ScriptedUi ui;
    ui.Answer(Answer::Cancel);
    EXPECT_EQ(ui.ShowMessage("Overwrite?", "Confirm", Buttons::OkCancel, Icon::Warning),
              Answer::Cancel);
    ui.ExpectScriptUsedUp();
}

}  // namespace
}  // namespace brevik::test
