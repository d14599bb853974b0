#pragma once

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.h"
#include "core/eprom/slot_table.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QProgressBar;
class QTemporaryDir;

namespace brevik {

class SlotScrollBox;
class TfrmKitAudition;
class TfrmSlotOverview;
class TVastbankForm;

// The main window: 24 slot rows in a scrolling area, the key map, the status bar and the
// menus. Every control sits at a fixed place; resizing the window moves nothing. Sound files
// and project files dropped on the window go to the slot row under the drop point; each row
// has a context menu of its own.
//
// The window is the slot view of its commands: its own widgets (slot boxes and gauges, status
// bar, repainting, closing) and the bank boxes of its 27C160 dialog. Everything modal goes to
// the dialogs it is given: QtUi in the program, the scripted Ui in tests.
class TForm1 : public QMainWindow, public SlotView {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 821;
    static constexpr int kClientHeight = 646;

    // Builds the window and runs FormCreate for documentsDir ("" when the system has none).
    // programFolder is the executable's folder with a trailing separator.
    TForm1(Dialogs& dialogs, const std::string& documentsDir, const std::string& programFolder,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // The state every command works on: the dialogs given and this window as the slot view.
    AppState& State() { return state_; }

    // The 27C160 dialog, a window of this one: made on first use and kept for the whole run.
    TVastbankForm& VastbankForm();

    // SlotView
    std::string SlotText(int slot) const override;
    void SetSlotText(int slot, const std::string& text) override;
    void SetSlotGauge(int slot, int percent) override;
    void SetStatusText(const std::string& text) override;
    // Paints the window at once (the status text during a long job) and lets pending
    // events other than user input through.
    void PaintNow() override;
    void CloseMainWindow() override;
    void KitPatternChanged() override;
    std::string BankText(int bank) override;
    void SetBankText(int bank, const std::string& text) override;

    // The slot row (index into SlotTable) under a point of the window, by the row's band in
    // the slot area; -1 between rows and outside the slot area.
    int SlotAt(const QPoint& windowPoint) const;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // File > Exit and the close box: a Kit Audition grid the settings could not keep is tried
    // once more, and said again if it still cannot be.
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildSlotArea(QWidget* client);
    void BuildNumberStrip(QWidget* client);
    void BuildKeyMap(QWidget* client);
    void BuildMenus();
    void BuildSlotRow(QWidget* panel, int slot);
    void BuildRowMenu();

    int SlotAtContentPoint(const QPoint& contentPoint) const;
    // The slot the user picks for Tools > Prepare Sound for Slot...; nullopt on Cancel.
    std::optional<int> ChooseSlot();
    void ShowRowMenu(int slot, const QPoint& globalPos, QLineEdit* edit);
    void PlayEncoded(int slot);
    // The row's mark under its gauge, from the slot's file as it is now: after every change
    // of the slot's text, and whenever a command puts a text there again.
    void RefreshSlotMark(int slot);
    // The slot whose mark `object` is; -1 for anything else.
    int MarkSlot(const QObject* object) const;
    void ShowSlotOverview();
    void ShowKitAudition();
    // The folder of this run where previews are written for the player, made on first use.
    void MakePreviewFolder();
    // Hands files dropped at a point of the window to the drop command once the drag has
    // ended, so that its questions never hold up the program the files came from.
    void DropAt(const QPoint& windowPoint, const std::vector<std::string>& paths);
    void DropOn(int slot, const std::vector<std::string>& paths);

    AppState state_;
    TVastbankForm* vastbank_ = nullptr;  // a child window, made on first use

    SlotScrollBox* scrollBox_ = nullptr;
    QWidget* content_ = nullptr;  // the scrolled widget holding the panels
    QLabel* statusBar_ = nullptr;
    std::array<QLineEdit*, SlotCount> edits_{};
    std::array<QProgressBar*, SlotCount> gauges_{};
    std::array<QLabel*, SlotCount> marks_{};
    std::array<bool, SlotCount> markPrepares_{};  // a click on the mark prepares the sound

    QMenu* rowMenu_ = nullptr;
    QAction* rowPrepare_ = nullptr;
    QAction* rowPlayEncoded_ = nullptr;
    int menuSlot_ = -1;  // the row whose context menu is open
    int lastSlot_ = 0;   // the row last worked on: it had the focus or opened its menu
    QPointer<TfrmSlotOverview> overview_;
    QPointer<TfrmKitAudition> audition_;
    std::unique_ptr<QTemporaryDir> previewDir_;  // what Play as Encoded and the Kit Audition
                                                 // play, for this run
};

}  // namespace brevik
