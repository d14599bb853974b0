#pragma once

#include <gtest/gtest.h>

#include "commands/app_state.h"
#include "commands/startup_commands.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace brevik::test {

// A started program without a screen: working folders under a fresh Documents folder, the
// scripted Ui, and a program folder of its own. A test fails that leaves scripted answers
// unused, unless it says so with ui.LeaveScriptUnused.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        FormCreate(state, docs());
        state.programFolder = home / "prog/";
        ui.statusTexts.clear();
    }
    void TearDown() override { ui.ExpectScriptUsedUp(); }

    std::string docs() const { return home / "Documents"; }
    std::string appFolder() const { return docs() + Native("/Talvero/Brevik"); }
    std::string settingsFile() const { return appFolder() + Native("/Brevik.ini"); }

    // Runs a command the way a click does: through the one wrapper.
    template <typename F>
    void Click(F&& command) {
        RunCommand(ui, std::forward<F>(command));
    }

    TempDir home;
    ScriptedUi ui;
    AppState state{ui};
};

}  // namespace brevik::test
