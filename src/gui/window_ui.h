#pragma once

#include <QPointer>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/ui.h"

class QLabel;
class QWidget;

namespace brevik {

// The Ui of a window of our own beside the main window (Kit Audition, Slot Overview). The boxes
// and file dialogs its commands show belong to that window, so it stays in front after each
// one instead of the main window coming up over it, and their status text shows in the
// window's own status line. Everything else (the slots, the player, the cursor, closing) is
// the main window's Ui, which it wraps.
class WindowUi final : public Dialogs, public SlotView {
  public:
    // `status` may be null: the status text then goes to the main window.
    WindowUi(const Ui& main, QWidget& window, QLabel* status);
    WindowUi(const WindowUi&) = delete;
    WindowUi& operator=(const WindowUi&) = delete;

    // Both halves, for the window's commands.
    Ui ForCommands() { return {*this, *this}; }

    // Dialogs
    Answer ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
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
    std::string SlotText(int slot) const override;
    void SetSlotText(int slot, const std::string& text) override;
    void SetSlotGauge(int slot, int percent) override;
    void SetStatusText(const std::string& text) override;
    void PaintNow() override;
    void CloseMainWindow() override;
    void KitPatternChanged() override;
    std::string BankText(int bank) override;
    void SetBankText(int bank, const std::string& text) override;

  private:
    // Runs a modal call of the main Ui with this window as the owner of what it shows.
    template <typename F>
    auto Owned(F&& call);

    Ui main_;
    QPointer<QWidget> window_;
    QPointer<QLabel> status_;
};

}  // namespace brevik
