#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "commands/ui.h"
#include "gui/sound_player.h"

class QWidget;

namespace brevik {

class TAboutForm;
class TForm1;
class TfrmPrepareSound;
class TfrmSampleRate;

// A dialog's filters as Qt's file dialog takes them: "Description (*.x);;...", each
// description followed by its patterns unless it ends with them already.
QString QtFileFilter(const std::vector<FileFilter>& filters);

// The desktop program's dialogs: message boxes, file dialogs, the sample rate and preparation
// dialogs, the About box, the showing of the 27C160 dialog, the cursor, the player and
// documents. The About box and the two dialogs are made when first shown, as windows of the
// main window, and kept for the rest of the run.
class QtUi final : public Dialogs {
  public:
    QtUi();
    ~QtUi() override;
    QtUi(const QtUi&) = delete;
    QtUi& operator=(const QtUi&) = delete;

    // The main window, once it is built: the owner of the boxes and windows shown from now on,
    // and the keeper of the 27C160 dialog.
    void SetMainWindow(TForm1& mainWindow);

    // While it lives, the boxes and file dialogs shown belong to `window` (a window of our own
    // beside the main one) rather than to the main window; a modal window up already still
    // owns what opens over it. A null QtUi or window changes nothing. Scopes nest.
    class OwnerScope {
      public:
        OwnerScope(QtUi* ui, QWidget* window);
        ~OwnerScope();
        OwnerScope(const OwnerScope&) = delete;
        OwnerScope& operator=(const OwnerScope&) = delete;

      private:
        QtUi* ui_;
        QPointer<QWidget> before_;
    };

    // How long OpenDocument waits for the desktop's opener to say whether a program took the
    // file; an opener still running then counts as having opened it. Tests shorten it.
    void SetOpenerWait(int milliseconds);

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

  private:
    // The window a new modal box belongs to: the one on top.
    QWidget* Owner() const;

    // Guarded: an error report after the main window is gone has no owner.
    QPointer<TForm1> mainWindow_;
    QPointer<QWidget> owner_;  // set by an OwnerScope
    // Made on first use; the main window's children once it is there.
    QPointer<TAboutForm> about_;
    QPointer<TfrmSampleRate> sampleRate_;
    QPointer<TfrmPrepareSound> prepare_;
    SoundPlayback playback_;  // its player loaded on the first Play
    int openerWaitMs_ = 3000;
};

}  // namespace brevik
