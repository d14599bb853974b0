#pragma once

#include <QFont>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

#include "commands/ui.h"

class QLabel;
class QSoundEffect;
class QWidget;

namespace brevik {

class TAboutForm;
class TForm1;
class TfrmPrepareSound;
class TfrmSampleRate;
class TVastbankForm;

// The window fonts, by the names the windows were drawn with.
inline constexpr char kTahoma[] = "Tahoma";
inline constexpr char kMsSansSerif[] = "MS Sans Serif";
inline constexpr char kArial[] = "Arial";

// Where Tahoma, MS Sans Serif or Arial is missing, Liberation Sans stands in: its widths are
// close to theirs, so the texts fit the fixed layouts. Call once, before any window is built.
void InstallFontSubstitutes();

// A font of the given family with characters `pixels` high.
QFont PixelFont(const char* family, int pixels);

// Narrows the widget's font, if need be, until each line of `text` is at most `width` pixels
// wide. The substitute fonts run a little wider than the ones the fixed layouts were drawn
// with; this keeps a text from being cut at the edge of its place.
void FitTextWidth(QWidget* widget, const QString& text, int width);

// The red bold italic " X " that empties a slot or a bank, with its hint.
void ApplyRemoveLabelLook(QLabel* label);

// A filter of "Description (*.x)|*.x|..." pairs as Qt's file dialog takes it:
// "Description (*.x);;...". The patterns are already part of each description.
QString QtFileFilter(const std::string& filter);

// The desktop program's Ui: message boxes, file dialogs, the three secondary windows, the
// cursor, the player and documents. The slot rows and the status bar are served by the main
// window itself (see TForm1); the parts here that touch them pass on to it.
class QtUi final : public Ui {
public:
    QtUi();
    ~QtUi() override;

    // The windows, once they exist. Until then message boxes have no owner.
    void SetWindows(TForm1* mainWindow, TAboutForm* about, TfrmSampleRate* sampleRate,
                    TVastbankForm* vastbank);
    // The preparation dialog, once it exists. Until then a preparation is cancelled.
    void SetPrepareDialog(TfrmPrepareSound* prepare);

    Answer ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
                       Icon icon) override;
    void ReportError(const std::string& text) override;
    std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
    std::optional<std::uint32_t> RunSampleRateDialog() override;
    std::optional<PrepareChoice> RunPrepareDialog(const std::string& sourcePath,
                                                  int slot) override;

    void SetStatusText(const std::string& text) override;
    void BeginBusy() override;
    void EndBusy() override;
    void PaintNow() override;

    std::string SlotText(int slot) const override;
    void SetSlotText(int slot, const std::string& text) override;
    void SetSlotGauge(int slot, int percent) override;

    void PlaySound(const std::string& path) override;
    bool OpenDocument(const std::string& path) override;

    void ShowAboutBox() override;
    void CloseMainWindow() override;

    void ShowVastbankDialog() override;
    void CloseVastbankDialog() override;
    std::string BankText(int bank) const override;
    void SetBankText(int bank, const std::string& text) override;

private:
    // The window a new modal box belongs to: the one on top.
    QWidget* Owner() const;

    // Guarded: an error report after the windows are gone has no owner.
    QPointer<TForm1> mainWindow_;
    QPointer<TAboutForm> about_;
    QPointer<TfrmSampleRate> sampleRate_;
    QPointer<TfrmPrepareSound> prepare_;
    QPointer<TVastbankForm> vastbank_;
    std::unique_ptr<QSoundEffect> player_;  // made on the first Play
};

}  // namespace brevik
