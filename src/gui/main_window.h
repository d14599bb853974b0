#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScrollArea>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.h"
#include "core/eprom/slot_table.h"

class QAction;
class QLineEdit;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTemporaryDir;

namespace brevik {

class TfrmSlotOverview;
class TVastbankForm;

// A label that answers a click, like the red " X " that empties a slot or a bank.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// The slot area. The wheel moves it 2 pixels per notch and nothing else scrolls it by wheel,
// not even the scroll bar itself.
class SlotScrollBox : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kPixelsPerNotch = 2;
    static constexpr int kAnglePerNotch = 120;  // one notch of an ordinary wheel

    explicit SlotScrollBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int pendingAngle_ = 0;  // what a fine-stepping wheel has turned short of a whole notch
};

// The main window: 24 slot rows in a scrolling area, the key map, the status bar and the
// menus. Every control sits at a fixed place; resizing the window moves nothing. Sound files
// and project files dropped on the window go to the slot row under the drop point; each row
// has a context menu of its own.
//
// The window serves the parts of Ui that are its own widgets (slot boxes and gauges, status
// bar, repainting, closing) and, once attached, the 27C160 dialog's bank boxes. Everything
// modal (message boxes, file dialogs, the sample rate dialog, the About box, the 27C160
// dialog's showing, the cursor, the player, documents) goes to the Ui it is given: QtUi in
// the program, a scripted Ui in tests.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 821;
    static constexpr int kClientHeight = 646;

    // Builds the window and runs FormCreate for documentsDir ("" when the system has none).
    // programFolder is the executable's folder with a trailing separator.
    TForm1(Ui& dialogs, const std::string& documentsDir, const std::string& programFolder,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // The state every command works on; its Ui is this window's.
    AppState& State() { return state_; }

    // Bank texts are served by this dialog from now on.
    void AttachVastbankForm(TVastbankForm* form);

    std::string SlotText(int slot) const;
    void SetSlotText(int slot, const std::string& text);
    void SetSlotGauge(int slot, int percent);
    void SetStatusText(const std::string& text);
    // Paints the window at once (the status text during a long job) and lets pending
    // events other than user input through.
    void PaintNow();

    // The slot row (index into SlotTable) under a point of the window, by the row's band in
    // the slot area; -1 between rows and outside the slot area.
    int SlotAt(const QPoint& windowPoint) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class WindowUi;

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
    void ShowSlotOverview();
    // Hands files dropped at a point of the window to the drop command once the drag has
    // ended, so that its questions never hold up the program the files came from.
    void DropAt(const QPoint& windowPoint, const std::vector<std::string>& paths);

    std::unique_ptr<WindowUi> ui_;  // before state_, which holds a reference to it
    AppState state_;
    QPointer<TVastbankForm> vastbank_;

    SlotScrollBox* scrollBox_ = nullptr;
    QWidget* content_ = nullptr;  // the scrolled widget holding the panels
    QLabel* statusBar_ = nullptr;
    std::array<QLineEdit*, SlotCount> edits_{};
    std::array<QProgressBar*, SlotCount> gauges_{};

    QMenu* rowMenu_ = nullptr;
    QAction* rowPrepare_ = nullptr;
    QAction* rowPlayEncoded_ = nullptr;
    int menuSlot_ = -1;  // the row whose context menu is open
    int lastSlot_ = 0;   // the row last worked on: it had the focus or opened its menu
    QPointer<TfrmSlotOverview> overview_;
    std::unique_ptr<QTemporaryDir> previewDir_;  // what Play as Encoded plays, for this run
};

}  // namespace brevik
