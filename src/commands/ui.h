#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brevik {

// PrepareUseAsIsCancel offers to prepare a sound for its slot, to take it as it is, or to
// stop; Esc and the close box mean Cancel.
enum class Buttons { Ok, OkCancel, PrepareUseAsIsCancel };
enum class Icon { None, Warning, Question, Information, Critical };
// Prepare and UseAsIs answer only Buttons::PrepareUseAsIsCancel.
enum class Answer { Ok, Cancel, Prepare, UseAsIs };

// The file dialogs of the program; each keeps its own initial folder.
enum class FileDialog {
    OpenInstr,            // "Select WAV File"
    SaveProject,          // "Save WAV Titles to Project File"
    OpenProject,          // "Load WAV Titles from Project File"
    SaveBINFile,          // "Choose name for 27C400 BIN file"
    OpenBIN,              // "Choose 27C400 BIN File to convert to WAV"
    Open27C400BinFile,    // a bank of the 27C160 dialog
    Save27C160BinFile,    // the 27C160 output
    OpenAnySound,         // a sound of any format, to prepare for a slot
    OpenImageForEditing,  // an EPROM image to open as 24 slot sounds
    OpenKitPattern,       // a drum pattern for the Kit Audition window
    SaveKitPattern,       // the Kit Audition window's pattern
    SaveKitRender,        // the kit playing the pattern, as a WAV file
    OpenImageForExport,   // an EPROM image to write for a programmer
    SaveForProgrammer,    // that image as the programmer takes it
    OpenKitMidi,          // a MIDI file for the Kit Audition window's grid
    SaveKitMidi,          // the Kit Audition window's pattern as a MIDI file
};

// What the user chose in the preparation dialog.
struct PrepareChoice {
    bool normalize = false;
    double normalizeDbfs = -1.0;  // the peak level when normalising
    bool fitToSlot = true;        // cut to the slot's capacity with a short fade-out
    double pitchSemitones = 0;    // higher (and shorter) or lower (and longer), before the fit
};

// One choice of a file dialog's filter list: the text the user sees ("WAV Files (*.wav)") and
// the name patterns it lets through ("*.wav").
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;
    bool operator==(const FileFilter&) const = default;
};

struct FileDialogRequest {
    FileDialog id;
    bool save = false;  // a save dialog (proposes a name) rather than an open dialog
    std::string title;
    std::vector<FileFilter> filters;  // in the order offered; the first is chosen
    std::string initialDir;
    std::string proposedName;  // save dialogs only
};

// Every way a command reaches the user, in two halves: the dialogs (everything modal, the
// cursor, the player, documents) and the slot view (the main window's own boxes, gauges and
// status bar, and the 27C160 dialog's bank boxes). The desktop program implements the dialogs
// with QtUi and the slot view with the main window; tests implement both with one script of
// answers and a log of everything shown.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A modal message box. A question (OkCancel) answers Cancel however it is closed but by
    // OK; a notice (Ok) always answers Ok.
    virtual Answer ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
                               Icon icon) = 0;
    // The application's error report: an error that ended a command.
    virtual void ReportError(const std::string& text) = 0;
    // A modal file dialog; nullopt when cancelled. The chosen file need not exist.
    virtual std::optional<std::string> RunFileDialog(const FileDialogRequest& request) = 0;
    // The sample rate dialog; the rate on OK, nullopt on Cancel. The dialog keeps the rate
    // between showings.
    virtual std::optional<std::uint32_t> RunSampleRateDialog() = 0;
    // The preparation options for a sound going into a slot; nullopt on Cancel. The dialog
    // keeps the last choice between showings, but for the pitch, which starts at 0 each time.
    virtual std::optional<PrepareChoice> RunPrepareDialog(const std::string& sourcePath,
                                                          int slot) = 0;

    // A line of text to confirm or change (a folder name, say); nullopt on Cancel.
    virtual std::optional<std::string> AskText(const std::string& title, const std::string& label,
                                               const std::string& proposed) = 0;
    // One of `items`, by index, `selected` offered first; nullopt on Cancel.
    virtual std::optional<int> AskChoice(const std::string& title, const std::string& label,
                                         const std::vector<std::string>& items,
                                         int selected = 0) = 0;

    virtual void BeginBusy() = 0;  // hourglass cursor
    virtual void EndBusy() = 0;    // the cursor from before BeginBusy

    // Starts playing a WAV file and returns at once; a new sound replaces one still playing.
    virtual void PlaySound(const std::string& path) = 0;
    // Stops the sound playing, if any.
    virtual void StopSound() = 0;
    // Opens a document with the desktop's viewer; false when that failed.
    virtual bool OpenDocument(const std::string& path) = 0;

    virtual void ShowAboutBox() = 0;

    // The 27C160 dialog, shown modally; its buttons call the bank commands. The Create command
    // closes it.
    virtual void ShowVastbankDialog() = 0;
    virtual void CloseVastbankDialog() = 0;
};

class SlotView {
  public:
    virtual ~SlotView() = default;

    // The slot rows, by index into SlotTable (screen order).
    virtual std::string SlotText(int slot) const = 0;
    virtual void SetSlotText(int slot, const std::string& text) = 0;
    virtual void SetSlotGauge(int slot, int percent) = 0;

    virtual void SetStatusText(const std::string& text) = 0;
    // Paints pending changes (the status text) at once, without taking user input.
    virtual void PaintNow() = 0;

    virtual void CloseMainWindow() = 0;

    // The kit's pattern (AppState::kit) was changed by a command: the Kit Audition window, when
    // there is one, shows it anew.
    virtual void KitPatternChanged() = 0;

    // The 27C160 dialog's four bank paths (1..4); they live in it for the whole run. Reading
    // them may make the dialog.
    virtual std::string BankText(int bank) = 0;
    virtual void SetBankText(int bank, const std::string& text) = 0;
};

// What the commands see of the user interface: both halves.
struct Ui {
    Dialogs& dialogs;
    SlotView& view;
};

// Shows the hourglass for as long as it lives, on every way out of a command.
class BusyCursor {
  public:
    explicit BusyCursor(const Ui& ui) : dialogs_(ui.dialogs) { dialogs_.BeginBusy(); }
    ~BusyCursor() { dialogs_.EndBusy(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    Dialogs& dialogs_;
};

}  // namespace brevik
