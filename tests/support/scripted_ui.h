#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "commands/ui.h"
#include "core/eprom/slot_table.h"

namespace brevik {

// A file dialog's filter as a failing test shows it.
void PrintTo(const FileFilter& filter, std::ostream* os);

}  // namespace brevik

namespace brevik::test {

// One message box as the user saw it.
struct Message {
    std::string text;
    std::string caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    bool operator==(const Message&) const = default;
};
void PrintTo(const Message& m, std::ostream* os);

// The exchanges a test expects, each with the answer the user gives. A test writes the whole
// conversation as one list, in the order the flow holds it:
//   ui.Script({Expect::FileDialog{FileDialog::SaveBINFile, path},
//              Expect::Message{kBinOverwrite, Answer::Cancel}});
struct Expect {
    // A message box; a notice (Buttons::Ok) always answers Ok.
    struct Message {
        Message(std::string text, std::string caption, Buttons buttons = Buttons::Ok,
                Icon icon = Icon::None, brevik::Answer given = brevik::Answer::Ok)
            : shown{std::move(text), std::move(caption), buttons, icon}, answer(given) {}
        Message(test::Message message, brevik::Answer given = brevik::Answer::Ok)
            : shown(std::move(message)), answer(given) {}
        // A message whose text starts with `text`: for one that ends in the system's own words.
        static Message StartingWith(std::string text, std::string caption,
                                    Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                                    brevik::Answer given = brevik::Answer::Ok) {
            Message m{std::move(text), std::move(caption), buttons, icon, given};
            m.startsWith = true;
            return m;
        }
        test::Message shown;
        brevik::Answer answer;
        bool startsWith = false;
    };
    // The error report; `startsWith` for a text that ends in the system's own words.
    struct Error {
        std::string text;
        bool startsWith = false;
    };
    // A file dialog by its id; nullopt cancels it. The whole request stays in
    // ScriptedUi::fileDialogs for a closer look.
    struct FileDialog {
        brevik::FileDialog id;
        std::optional<std::string> answer;
    };
    struct SampleRate {
        std::optional<std::uint32_t> answer;
    };
    struct Prepare {
        std::string source;
        int slot;
        std::optional<PrepareChoice> answer;
    };
    // The mapping table of Import Kit; the table shown stays in ScriptedUi::kitTables.
    struct KitTable {
        std::optional<std::vector<int>> answer;
    };
    struct Text {
        std::string label;
        std::string proposed;
        std::optional<std::string> answer;
    };
    // A choice's label too long to state here (one that shows checksums, say) is written
    // kAnyLabel, and looked at in ScriptedUi::choicesAsked.
    static inline const std::string kAnyLabel = "(any label)";
    struct Choice {
        std::string label;
        std::vector<std::string> items;
        int selected;
        std::optional<int> answer;
    };
    struct Play {
        std::string path;
    };
    struct Stop {};
    // A document handed to the desktop's viewer; `opens` is what the viewer reports.
    struct Document {
        std::string path;
        bool opens = true;
    };
    struct About {};
    // The 27C160 dialog; `whileOpen` runs as the user's clicks in it.
    struct Vastbank {
        std::function<void()> whileOpen;
    };
    struct CloseVastbank {};
    // The status bar and the slot rows are held to order only in a script that names them at
    // least once: most flows write many of them, and most tests look at the last alone.
    struct Status {
        std::string text;
    };
    struct SlotText {
        int slot;
        std::string text;
    };
};

// One expected exchange. `loose` entries come from the short builders (Answer, ChooseFile...):
// they match any exchange of their kind, whatever it shows.
using Exchange =
    std::variant<Expect::Message, Expect::Error, Expect::FileDialog, Expect::SampleRate,
                 Expect::Prepare, Expect::Text, Expect::Choice, Expect::Play, Expect::Stop,
                 Expect::Document, Expect::About, Expect::Vastbank, Expect::CloseVastbank,
                 Expect::Status, Expect::SlotText, Expect::KitTable>;

// The one test double of the user interface, both halves of it. The test scripts one
// conversation: every exchange it expects, in order, each with its answer. The flow must hold
// exactly that conversation: an exchange out of order or not scripted fails the test and
// shows the expected and the actual exchange, and so does a script left unfinished (the
// fixtures check in TearDown). Everything shown is logged as well, for closer checks.
//
// A test that scripts only answers (Answer, ChooseFile...) is held to the order of its
// answers across every kind of dialog; what needs no answer is then only logged.
class ScriptedUi : public Dialogs, public SlotView {
  public:
    ScriptedUi() = default;
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // Both halves, for the commands.
    operator Ui() { return {*this, *this}; }

    // The conversation, appended to what is scripted already.
    ScriptedUi& Script(std::vector<Exchange> exchanges);

    // Answers alone, in the one order: each matches the next exchange of its kind.
    ScriptedUi& Answer(brevik::Answer answer);
    ScriptedUi& ChooseFile(const std::string& path);
    ScriptedUi& CancelFileDialog();
    ScriptedUi& EnterRate(std::uint32_t rate);
    ScriptedUi& CancelRate();
    ScriptedUi& ChoosePrepare(PrepareChoice choice);
    ScriptedUi& CancelPrepare();
    ScriptedUi& EnterText(const std::string& text);
    ScriptedUi& CancelText();
    ScriptedUi& Choose(int item);
    ScriptedUi& CancelChoice();
    bool documentsOpen = true;              // what an unscripted OpenDocument reports
    std::function<void()> onVastbankShown;  // runs while an unscripted 27C160 dialog is open
    // Slots and banks are plain data here.
    SlotTexts slotTexts;
    std::array<int, SlotCount> gauges{};
    std::array<std::string, 4> banks;

    // The log.
    // Every exchange, of every kind, as it happened, in a script's words (the busy cursor in
    // brackets). With BREVIK_SHOW_CONVERSATION set, each test prints it at the end.
    std::vector<std::string> conversation;
    std::vector<Message> messages;
    std::vector<std::string> errors;
    std::vector<std::string> statusTexts;
    std::vector<FileDialogRequest> fileDialogs;
    std::vector<std::string> played;
    int stops = 0;       // StopSound calls
    int kitChanges = 0;  // KitPatternChanged calls
    std::vector<std::string> documents;
    int sampleRateDialogs = 0;
    std::vector<std::pair<std::string, int>> prepareDialogs;      // source and slot asked about
    std::vector<KitTable> kitTables;                              // Import Kit's tables shown
    std::vector<std::pair<std::string, std::string>> textsAsked;  // label and proposed text
    std::vector<std::pair<std::string, std::vector<std::string>>> choicesAsked;  // label, items
    std::vector<int> choicesSelected;  // the item each choice offered first
    int busyNow = 0;                   // BeginBusy minus EndBusy
    int busyCount = 0;                 // BeginBusy calls
    int paints = 0;
    int aboutShown = 0;
    int vastbankShown = 0;
    bool vastbankOpen = false;
    bool mainWindowClosed = false;
    std::vector<std::string> statusAtPaint;  // the status text each PaintNow showed

    std::string StatusText() const { return statusTexts.empty() ? "" : statusTexts.back(); }
    // True when the whole script was held.
    bool ScriptUsedUp() const { return script_.empty(); }
    // Fails the test, naming what is left, unless the whole script was held, the test said it
    // leaves some on purpose, or the conversation already went wrong (that failure says it).
    // The fixtures call it in TearDown.
    void ExpectScriptUsedUp() const;
    // For a test that scripts answers the flow may not ask for; `why` says what.
    void LeaveScriptUnused(std::string why) { unusedOnPurpose_ = std::move(why); }

    // Dialogs
    brevik::Answer ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
                               Icon icon) override;
    void ReportError(const std::string& text) override;
    std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
    std::optional<std::uint32_t> RunSampleRateDialog() override;
    std::optional<PrepareChoice> RunPrepareDialog(const std::string& sourcePath, int slot) override;
    std::optional<std::vector<int>> RunKitImportDialog(const KitTable& table) override;
    std::optional<std::string> AskText(const std::string& title, const std::string& label,
                                       const std::string& proposed) override;
    std::optional<int> AskChoice(const std::string& title, const std::string& label,
                                 const std::vector<std::string>& items, int selected) override;
    void BeginBusy() override;
    void EndBusy() override;
    void PlaySound(const std::string& path) override;
    void StopSound() override;
    bool OpenDocument(const std::string& path) override;
    void ShowAboutBox() override;
    void ShowVastbankDialog() override;
    void CloseVastbankDialog() override;

    // SlotView
    std::string SlotText(int slot) const override { return slotTexts.at(slot); }
    void SetSlotText(int slot, const std::string& text) override;
    void SetSlotGauge(int slot, int percent) override { gauges.at(slot) = percent; }
    void SetStatusText(const std::string& text) override;
    void PaintNow() override {
        ++paints;
        statusAtPaint.push_back(StatusText());
    }
    void CloseMainWindow() override { mainWindowClosed = true; }
    void KitPatternChanged() override { ++kitChanges; }
    std::string BankText(int bank) override { return banks.at(bank - 1); }
    void SetBankText(int bank, const std::string& text) override { banks.at(bank - 1) = text; }

  private:
    struct Entry {
        Exchange expected;
        bool loose = false;
    };
    // Takes the next entry for `actual` when it matches; otherwise fails the test, showing
    // both, and returns nullptr. `needsAnswer` is false for what a flow may show unscripted
    // in a script of answers alone.
    const Exchange* Take(const Exchange& actual, bool needsAnswer);
    ScriptedUi& AddLoose(Exchange e);

    std::deque<Entry> script_;
    Entry taken_{Expect::Stop{}};  // the entry Take returned last
    bool strict_ = false;          // some entry was a whole exchange
    bool statusWatched_ = false;
    bool slotTextsWatched_ = false;
    bool derailed_ = false;  // a failure was reported; the rest is only logged
    std::string unusedOnPurpose_;
};

// An exchange as a failing test shows it.
std::string Describe(const Exchange& e);

}  // namespace brevik::test
