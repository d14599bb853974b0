#pragma once

#include <gtest/gtest.h>

#include "commands/app_state.h"
#include "commands/startup_commands.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace brevik::test {

// A started program without a screen: working folders under a fresh Documents folder, the
// scripted Ui, and a program folder of its own. A test fails that leaves its conversation, or
// leaves scripted exchanges unused, unless it says so with ui.LeaveScriptUnused.
class CommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FormCreate(state, docs());
        state.programFolder = home / "prog/";
        ui.statusTexts.clear();
        ui.conversation.clear();
        ui.Script({});  // from here on every exchange is one the test scripted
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

    // The error report a failed settings or project write gives: the program's text naming
    // the file, and on the next line that no temporary file could be made in `folder`, with
    // the system's reason (its words differ between platforms).
    static Expect::Error NoTemporaryFileIn(const std::string& file, const std::string& folder) {
        return {"Unable to write to " + file + "\nNo temporary file can be created in the folder " +
                    folder + ": ",
                true};
    }

    TempDir home;
    ScriptedUi ui;
    AppState state{ui};
};

}  // namespace brevik::test
