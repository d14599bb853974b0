/*
 * Checks ScriptedUi itself: a held conversation hands back its answers in order, each way a flow
 * strays from its script fails with the expected and the actual exchange side by side, entries
 * left over fail at the end unless left on purpose, and what a script does not name is only
 * logged. Most cases run SaveFlow, a fixed file dialog, question and notice, against a different
 * script. Failures are caught with EXPECT_NONFATAL_FAILURE, which demands exactly one nonfatal
 * failure whose text contains the given part.
 */
#include "support/scripted_ui.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

namespace brevik::test {
namespace {

// The question SaveFlow asks; the cases reuse it, so text, caption, buttons and icon match unless
// a case changes one on purpose.
const Message kOverwrite{"Overwrite?", "Confirm", Buttons::OkCancel, Icon::Warning};

// Expect::FileDialog matches by id alone, so only `id` varies here; the other fields just fill the
// request that stays logged in ScriptedUi::fileDialogs.
FileDialogRequest Request(FileDialog id) {
    return {id, false, "Select", {}, "/sounds", ""};
}

// A flow of three exchanges: a file dialog, a question, a notice; it returns the answers.
struct FlowResult {
    std::optional<std::string> file;
    Answer answer = Answer::Ok;
};
// The order is fixed as file dialog, question, notice, and each case's script is held against it;
// the notice's answer is dropped.
FlowResult SaveFlow(ScriptedUi& ui) {
    FlowResult r;
    r.file = ui.RunFileDialog(Request(FileDialog::SaveBINFile));
    r.answer =
        ui.ShowMessage(kOverwrite.text, kOverwrite.caption, kOverwrite.buttons, kOverwrite.icon);
    ui.ShowMessage("Done", "Brevik", Buttons::Ok, Icon::None);
    return r;
}

TEST(ScriptedUiTest, AHeldConversationGivesItsAnswersInOrder) {
    ScriptedUi ui;
    ui.Script({Expect::FileDialog{FileDialog::SaveBINFile, "/out/kit.bin"},
               Expect::Message{kOverwrite, Answer::Cancel}, Expect::Message{"Done", "Brevik"}});
    FlowResult r = SaveFlow(ui);
    EXPECT_EQ(r.file, "/out/kit.bin");
    EXPECT_EQ(r.answer, Answer::Cancel);
    // Passes only because all three entries were taken.
    ui.ExpectScriptUsedUp();
    // Both the question and the notice are logged as messages, while the conversation also holds
    // the file dialog, hence 2 and 3.
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.conversation.size(), 3u);
}

// Each way a flow can leave its script fails the test with the expected and the actual
// exchange side by side.
TEST(ScriptedUiTest, AnExchangeOutOfOrderOrUnscriptedFailsShowingBoth) {
    const struct Case {
        const char* what;
        std::vector<Exchange> script;
        const char* failure;  // a part of the failure's text
    } cases[] = {
        {"question before file dialog",
         {Expect::Message{kOverwrite, Answer::Ok},
          Expect::FileDialog{FileDialog::SaveBINFile, "/a"}, Expect::Message{"Done", "Brevik"}},
         "expected: Expect::Message{\"Overwrite?\", \"Confirm\", Buttons::OkCancel, "
         "Icon::Warning, Answer::Ok}\n    actual: Expect::FileDialog{FileDialog::SaveBINFile}"},
        {"another file dialog",
         {Expect::FileDialog{FileDialog::OpenBIN, "/a"}, Expect::Message{kOverwrite},
          Expect::Message{"Done", "Brevik"}},
         "expected: Expect::FileDialog{FileDialog::OpenBIN, \"/a\"}\n"
         "    actual: Expect::FileDialog{FileDialog::SaveBINFile}"},
        {"another text",
         {Expect::FileDialog{FileDialog::SaveBINFile, "/a"},
          Expect::Message{"Overwrite it?", "Confirm", Buttons::OkCancel, Icon::Warning},
          Expect::Message{"Done", "Brevik"}},
         "    actual: Expect::Message{\"Overwrite?\", \"Confirm\", Buttons::OkCancel, "
         "Icon::Warning}"},
        {"another icon",
         {Expect::FileDialog{FileDialog::SaveBINFile, "/a"}, Expect::Message{kOverwrite},
          Expect::Message{"Done", "Brevik", Buttons::Ok, Icon::Information}},
         "expected: Expect::Message{\"Done\", \"Brevik\", Buttons::Ok, Icon::Information}\n"
         "    actual: Expect::Message{\"Done\", \"Brevik\", Buttons::Ok, Icon::None}"},
        {"notice not scripted",
         {Expect::FileDialog{FileDialog::SaveBINFile, "/a"}, Expect::Message{kOverwrite}},
         "the flow went on past the script\n  expected: nothing more\n"
         "    actual: Expect::Message{\"Done\", \"Brevik\", Buttons::Ok, Icon::None}"},
        {"question unanswered",
         {Expect::FileDialog{FileDialog::SaveBINFile, "/a"}},
         "the flow went on past the script\n  expected: nothing more\n"
         "    actual: Expect::Message{\"Overwrite?\", \"Confirm\", Buttons::OkCancel, "
         "Icon::Warning}"},
        {"a notice's start that does not match",
         {Expect::FileDialog{FileDialog::SaveBINFile, "/a"}, Expect::Message{kOverwrite},
          Expect::Message::StartingWith("Done.", "Brevik")},
         "expected: Expect::Message::StartingWith(\"Done.\", \"Brevik\", Buttons::Ok, "
         "Icon::None)"},
        {"answers alone, in the wrong order",
         {},  // scripted below with the short builders
         "expected: any question, answered Answer::Ok\n"
         "    actual: Expect::FileDialog{FileDialog::SaveBINFile}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUi ui;
        // An empty script marks the case of short builders: Answer first expects a question, but
        // SaveFlow opens a file dialog first, so the very first exchange fails.
        if (c.script.empty()) {
            ui.Answer(Answer::Ok).ChooseFile("/a");
        } else {
            ui.Script(c.script);
        }
        // Exactly one failure must occur; in "question unanswered" the notice after it also goes
        // past the script, so this also checks that after the first failure the rest is only
        // logged.
        EXPECT_NONFATAL_FAILURE(SaveFlow(ui), c.failure);
        // The one failure says it all: no second report of what is left.
        ui.ExpectScriptUsedUp();
    }
}

// Exchanges scripted but never held fail in TearDown, naming each, unless the test said why
// it leaves them.
TEST(ScriptedUiTest, ExchangesLeftOverFailTheTestUnlessLeftOnPurpose) {
    const struct Case {
        const char* what;
        // A function rather than a list, since some cases use the short builders and others
        // Script.
        std::function<void(ScriptedUi&)> script;
        const char* failure;
    } cases[] = {
        {"answer", [](ScriptedUi& ui) { ui.Answer(Answer::Ok); },
         "any question, answered Answer::Ok"},
        {"file", [](ScriptedUi& ui) { ui.ChooseFile("/sounds/kick.wav"); },
         "any file dialog, answered \"/sounds/kick.wav\""},
        {"cancelled file dialog", [](ScriptedUi& ui) { ui.CancelFileDialog(); },
         "any file dialog, answered std::nullopt"},
        {"rate", [](ScriptedUi& ui) { ui.EnterRate(22050); }, "Expect::SampleRate{22050}"},
        {"preparation", [](ScriptedUi& ui) { ui.ChoosePrepare({}); },
         "any preparation dialog, answered PrepareChoice{0, -1, 1, 0}"},
        {"text", [](ScriptedUi& ui) { ui.EnterText("Kit"); },
         "any text question, answered \"Kit\""},
        {"choice", [](ScriptedUi& ui) { ui.Choose(2); }, "any choice, answered 2"},
        {"notice",
         [](ScriptedUi& ui) {
             ui.Script({Expect::Message{"Done", "Brevik"}});
         },
         "Expect::Message{\"Done\", \"Brevik\", Buttons::Ok, Icon::None}"},
        {"sound", [](ScriptedUi& ui) { ui.Script({Expect::Play{"/a.wav"}}); },
         "Expect::Play{\"/a.wav\"}"},
        {"status", [](ScriptedUi& ui) { ui.Script({Expect::Status{"Ready"}}); },
         "Expect::Status{\"Ready\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUi leftOver;
        c.script(leftOver);
        // ExpectScriptUsedUp reports again on each call, so the same leftover is checked once for
        // the general heading and once for the entry's own description.
        EXPECT_NONFATAL_FAILURE(leftOver.ExpectScriptUsedUp(), "left scripted answers unused");
        EXPECT_NONFATAL_FAILURE(leftOver.ExpectScriptUsedUp(), c.failure);

        ScriptedUi onPurpose;
        c.script(onPurpose);
        // With a reason given, the same leftover passes without a failure.
        onPurpose.LeaveScriptUnused("the flow may end before it asks");
        onPurpose.ExpectScriptUsedUp();
    }
}

// Every kind of exchange takes its place in the one order, and gives its answer.
TEST(ScriptedUiTest, EveryKindOfExchangeIsHeldInTheOneOrder) {
    ScriptedUi ui;
    bool clicked = false;
    PrepareChoice choice;
    choice.pitchSemitones = 3;
    // The Status and SlotText entries also make status texts and slot rows held to order for this
    // script, so their calls must come exactly where they stand.
    ui.Script({
        Expect::Status{"Loading"},
        Expect::SampleRate{22050},
        Expect::Prepare{"/a.flac", 4, choice},
        Expect::Text{"Folder", "Kits", "Drums"},
        Expect::Choice{"Kit", {"A", "B"}, 1, 0},
        Expect::Play{"/a.wav"},
        Expect::Stop{},
        Expect::Document{"/m.pdf", false},
        Expect::About{},
        Expect::Vastbank{[&] {
            // whileOpen runs inside ShowVastbankDialog, so this close happens before that call
            // returns; that is why CloseVastbank is scripted right after Vastbank.
            clicked = true;
            ui.CloseVastbankDialog();
        }},
        Expect::CloseVastbank{},
        Expect::SlotText{2, "/b.wav"},
        Expect::Error{"Unable to write to /x: ", true},
    });
    ui.SetStatusText("Loading");
    EXPECT_EQ(ui.RunSampleRateDialog(), 22050u);
    EXPECT_EQ(ui.RunPrepareDialog("/a.flac", 4)->pitchSemitones, 3);
    // The title is not part of Expect::Text: only label "Folder" and proposed "Kits" are matched,
    // and "Drums" is the answer.
    EXPECT_EQ(ui.AskText("New Folder", "Folder", "Kits"), "Drums");
    // The offered item 1 is matched against the script's selected 1; the answer given back is item
    // 0.
    EXPECT_EQ(ui.AskChoice("Open", "Kit", {"A", "B"}, 1), 0);
    ui.PlaySound("/a.wav");
    ui.StopSound();
    EXPECT_FALSE(ui.OpenDocument("/m.pdf"));
    ui.ShowAboutBox();
    ui.ShowVastbankDialog();
    EXPECT_TRUE(clicked);
    ui.SetSlotText(2, "/b.wav");
    // Matches because the Error entry has startsWith set: the scripted text is a prefix of the
    // reported one.
    ui.ReportError("Unable to write to /x: disk full");
    ui.ExpectScriptUsedUp();

    // A text's start, and any label of a choice, where the test says so.
    ScriptedUi loose;
    loose.Script({Expect::Message::StartingWith("Could not open /x: ", "Brevik"),
                  Expect::Choice{Expect::kAnyLabel, {"A", "B"}, 0, 1}});
    loose.ShowMessage("Could not open /x: no such file", "Brevik", Buttons::Ok, Icon::None);
    // kAnyLabel lets the label with its checksum pass; the items, the selected item and the answer
    // are still matched.
    EXPECT_EQ(loose.AskChoice("Format", "kit.bin: CRC-32 1234", {"A", "B"}, 0), 1);
    loose.ExpectScriptUsedUp();
    // The script is used up, so one more choice goes past it and fails.
    EXPECT_NONFATAL_FAILURE(loose.AskChoice("Format", "again", {"A", "B"}, 0), "past the script");

    // Swapped, the same exchanges fail.
    ScriptedUi swapped;
    swapped.Script({Expect::Stop{}, Expect::Play{"/a.wav"}});
    // PlaySound meets Stop at the head of the script and fails.
    EXPECT_NONFATAL_FAILURE(swapped.PlaySound("/a.wav"),
                            "expected: Expect::Stop{}\n    actual: Expect::Play{\"/a.wav\"}");
}

// Status texts and slot rows are held only in a script that names them; a script of answers
// alone lets notices pass, but not a question out of turn.
TEST(ScriptedUiTest, WhatAScriptDoesNotNameIsOnlyLogged) {
    ScriptedUi ui;
    // This script names neither status texts nor slot rows, so the two calls below are logged but
    // not held to order.
    ui.Script({Expect::Message{"Done", "Brevik"}});
    ui.SetStatusText("Working");
    ui.SetSlotText(0, "/k.wav");
    ui.ShowMessage("Done", "Brevik", Buttons::Ok, Icon::None);
    ui.ExpectScriptUsedUp();
    // The conversation keeps every exchange, held or not, in the order it happened.
    EXPECT_EQ(ui.conversation,
              (std::vector<std::string>{
                  "Expect::Status{\"Working\"}", "Expect::SlotText{0, \"/k.wav\"}",
                  "Expect::Message{\"Done\", \"Brevik\", Buttons::Ok, Icon::None}"}));

    ScriptedUi answers;
    answers.ChooseFile("/a").Answer(Answer::UseAsIs);
    // A notice with Buttons::Ok needs no answer, so in a script of answers alone it passes
    // unscripted.
    answers.ShowMessage("Note", "Brevik", Buttons::Ok, Icon::None);
    // The loose ChooseFile matches any file dialog, whatever its id.
    EXPECT_EQ(answers.RunFileDialog(Request(FileDialog::OpenInstr)), "/a");
    EXPECT_EQ(
        answers.ShowMessage("Prepare?", "Brevik", Buttons::PrepareUseAsIsCancel, Icon::Question),
        Answer::UseAsIs);
    answers.ExpectScriptUsedUp();
}

}  // namespace
}  // namespace brevik::test
