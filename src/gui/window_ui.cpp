/*
 * Lets a window beside the main window run commands through the main window's Ui, passing nearly
 * every Dialogs and SlotView call straight on to it. Calls that show a message, an error, a file
 * dialog, the kit import dialog or a question go through Owned, so this window owns what they show
 * for as long as the call runs. The sample rate and prepare dialogs, the busy cursor, sound,
 * documents, the about box and the vastbank dialog pass through without it. Status text goes to
 * the window's own label when there is one.
 */
#include "gui/window_ui.h"

#include <QLabel>
#include <QWidget>

#include "gui/qt_ui.h"

namespace brevik {

// Keeps its own copy of the main Ui. The window and label are held by QPointer, which turns null
// once either widget is deleted, so later calls check it before use.
WindowUi::WindowUi(const Ui& main, QWidget& window, QLabel* status)
    : main_(main), window_(&window), status_(status) {}

// The auto return type passes on whatever the call returns, void included for ReportError. The
// OwnerScope lives until call() has returned, so the owner holds for that one call only.
template <typename F>
auto WindowUi::Owned(F&& call) {
    // The program's dialogs take the owner; the scripted ones of the tests have none to take.
    const QtUi::OwnerScope owner(dynamic_cast<QtUi*>(&main_.dialogs), window_);
    return call();
}

Answer WindowUi::ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
                             Icon icon) {
    return Owned([&] { return main_.dialogs.ShowMessage(text, caption, buttons, icon); });
}

void WindowUi::ReportError(const std::string& text) {
    Owned([&] { main_.dialogs.ReportError(text); });
}

std::optional<std::string> WindowUi::RunFileDialog(const FileDialogRequest& request) {
    return Owned([&] { return main_.dialogs.RunFileDialog(request); });
}

// Goes to the main Ui without Owned, as RunPrepareDialog below does too.
std::optional<std::uint32_t> WindowUi::RunSampleRateDialog() {
    return main_.dialogs.RunSampleRateDialog();
}

std::optional<PrepareChoice> WindowUi::RunPrepareDialog(const std::string& sourcePath, int slot) {
    return main_.dialogs.RunPrepareDialog(sourcePath, slot);
}

std::optional<std::vector<int>> WindowUi::RunKitImportDialog(const KitTable& table) {
    return Owned([&] { return main_.dialogs.RunKitImportDialog(table); });
}

std::optional<std::string> WindowUi::AskText(const std::string& title, const std::string& label,
                                             const std::string& proposed) {
    return Owned([&] { return main_.dialogs.AskText(title, label, proposed); });
}

std::optional<int> WindowUi::AskChoice(const std::string& title, const std::string& label,
                                       const std::vector<std::string>& items, int selected) {
    return Owned([&] { return main_.dialogs.AskChoice(title, label, items, selected); });
}

void WindowUi::BeginBusy() {
    main_.dialogs.BeginBusy();
}

void WindowUi::EndBusy() {
    main_.dialogs.EndBusy();
}

void WindowUi::PlaySound(const std::string& path) {
    main_.dialogs.PlaySound(path);
}

void WindowUi::StopSound() {
    main_.dialogs.StopSound();
}

bool WindowUi::OpenDocument(const std::string& path) {
    return main_.dialogs.OpenDocument(path);
}

void WindowUi::ShowAboutBox() {
    main_.dialogs.ShowAboutBox();
}

void WindowUi::ShowVastbankDialog() {
    main_.dialogs.ShowVastbankDialog();
}

void WindowUi::CloseVastbankDialog() {
    main_.dialogs.CloseVastbankDialog();
}

std::string WindowUi::SlotText(int slot) const {
    return main_.view.SlotText(slot);
}

void WindowUi::SetSlotText(int slot, const std::string& text) {
    main_.view.SetSlotText(slot, text);
}

void WindowUi::SetSlotGauge(int slot, int percent) {
    main_.view.SetSlotGauge(slot, percent);
}

void WindowUi::SetStatusText(const std::string& text) {
    // With no label given, or the label already deleted, the main window's status line takes the
    // text.
    if (!status_) {
        main_.view.SetStatusText(text);
        return;
    }
    status_->setText(QString::fromStdString(text));
    // A long path may not fit: the whole text is a hover away.
    status_->setToolTip(status_->text());
}

void WindowUi::PaintNow() {
    // Repaints this window at once, if it still exists, before the main view's own immediate
    // paint.
    if (window_) window_->repaint();
    main_.view.PaintNow();
}

void WindowUi::CloseMainWindow() {
    main_.view.CloseMainWindow();
}

void WindowUi::KitPatternChanged() {
    main_.view.KitPatternChanged();
}

std::string WindowUi::BankText(int bank) {
    return main_.view.BankText(bank);
}

void WindowUi::SetBankText(int bank, const std::string& text) {
    main_.view.SetBankText(bank, text);
}

}  // namespace brevik
