#pragma once

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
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

// The one test double of the user interface, both halves of it: answers, file names and
// sample rates are queued in the order the flow asks for them; everything shown is logged. A
// flow that asks for something the test did not script fails the test, and so does a test
// that leaves scripted answers unused (the fixtures check in TearDown).
class ScriptedUi : public Dialogs, public SlotView {
  public:
    ScriptedUi() = default;
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // Both halves, for the commands.
    operator Ui() { return {*this, *this}; }

    // The script.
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
    bool documentsOpen = true;              // what OpenDocument reports
    std::function<void()> onVastbankShown;  // runs while the 27C160 dialog is "open"
    // Slots and banks are plain data here.
    SlotTexts slotTexts;
    std::array<int, SlotCount> gauges{};
    std::array<std::string, 4> banks;

    // The log.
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
    // True when every scripted answer, file and rate was used.
    bool ScriptUsedUp() const {
        return answers_.empty() && files_.empty() && rates_.empty() && prepares_.empty() &&
               texts_.empty() && choices_.empty();
    }
    // Fails the test, naming what is left, unless every scripted answer was used or the test
    // said it leaves some on purpose. The fixtures call it in TearDown.
    void ExpectScriptUsedUp() const;
    // For a test that scripts answers the flow may not ask for; `why` says what.
    void LeaveScriptUnused(std::string why) { unusedOnPurpose_ = std::move(why); }

    // Dialogs
    brevik::Answer ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
                               Icon icon) override;
    void ReportError(const std::string& text) override { errors.push_back(text); }
    std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
    std::optional<std::uint32_t> RunSampleRateDialog() override;
    std::optional<PrepareChoice> RunPrepareDialog(const std::string& sourcePath, int slot) override;
    std::optional<std::string> AskText(const std::string& title, const std::string& label,
                                       const std::string& proposed) override;
    std::optional<int> AskChoice(const std::string& title, const std::string& label,
                                 const std::vector<std::string>& items, int selected) override;
    void BeginBusy() override {
        ++busyNow;
        ++busyCount;
    }
    void EndBusy() override { --busyNow; }
    void PlaySound(const std::string& path) override { played.push_back(path); }
    void StopSound() override { ++stops; }
    bool OpenDocument(const std::string& path) override;
    void ShowAboutBox() override { ++aboutShown; }
    void ShowVastbankDialog() override;
    void CloseVastbankDialog() override { vastbankOpen = false; }

    // SlotView
    std::string SlotText(int slot) const override { return slotTexts.at(slot); }
    void SetSlotText(int slot, const std::string& text) override { slotTexts.at(slot) = text; }
    void SetSlotGauge(int slot, int percent) override { gauges.at(slot) = percent; }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void PaintNow() override {
        ++paints;
        statusAtPaint.push_back(StatusText());
    }
    void CloseMainWindow() override { mainWindowClosed = true; }
    void KitPatternChanged() override { ++kitChanges; }
    std::string BankText(int bank) override { return banks.at(bank - 1); }
    void SetBankText(int bank, const std::string& text) override { banks.at(bank - 1) = text; }

  private:
    std::deque<brevik::Answer> answers_;
    std::deque<std::optional<std::string>> files_;
    std::deque<std::optional<std::uint32_t>> rates_;
    std::deque<std::optional<PrepareChoice>> prepares_;
    std::deque<std::optional<std::string>> texts_;
    std::deque<std::optional<int>> choices_;
    std::string unusedOnPurpose_;
};

}  // namespace brevik::test
