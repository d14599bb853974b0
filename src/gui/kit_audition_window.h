#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "commands/app_state.h"
#include "core/eprom/slot_table.h"

class QComboBox;
class QBoxLayout;
class QLabel;
class QGridLayout;
class QScrollArea;
class QPushButton;
class QSpinBox;

namespace brevik {

class WindowUi;

// One step of one slot: a square that shows a hit filled and a rest empty. A click (or Space)
// hands the step to the window; the cell shows what the window's pattern then holds. The arrow
// keys ask the window to move the focus to a neighbour.
class StepCell : public QAbstractButton {
    Q_OBJECT
  public:
    StepCell(int step, QWidget* parent = nullptr);

    bool Hit() const { return hit_; }
    void SetHit(bool hit);
    // The step the loop plays now: drawn lighter or darker so the beat can be followed.
    void SetPlaying(bool playing);

  Q_SIGNALS:
    // An arrow key: the cell that many rows down and steps right should take the focus.
    void MoveAsked(int rows, int steps);
    void Focused();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    int step_;
    bool hit_ = false;
    bool playing_ = false;
};

// Tools > Kit Audition...: the kit playing a drum pattern. One row per slot in screen order,
// in the panel colours of the main window; Play loops the pattern, each loop rendered from the
// slots as they stand, until Stop. One window for the whole run; it shows AppState::kit and
// changes it only through the kit commands, which talk through the window's own Ui: their boxes
// belong to it and their status text shows in its status line.
//
// By keyboard: Tab goes through the buttons and boxes, then into the grid (one stop for the
// whole grid, at the cell last worked on); the arrow keys move in the grid and Space turns a
// step on or off; Return plays (or presses the button that has the focus); Esc closes.
class TfrmKitAudition : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmKitAudition(AppState& state, QWidget* parent = nullptr);
    ~TfrmKitAudition() override;

    // Shows the pattern, tempo, length and bars the state holds now.
    void Refresh();
    bool Playing() const { return loop_.isActive(); }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildCells();
    // The grid's one Tab stop is the cell last worked on.
    void TakeAsCurrent(int slot, int step);
    void MoveFocus(int slot, int step, int rows, int steps);
    // The window as wide and high as the grid and its buttons, within the screen.
    void FitTheGrid();
    void Play();
    void Stop();
    void NextLoop();
    void ShowPlayingStep();
    void ShowPlayState();
    // Runs a kit command as a click does; the window then shows what it left.
    template <typename F>
    void Run(F&& command);

    AppState& state_;
    std::unique_ptr<WindowUi> ownUi_;
    QLabel* status_ = nullptr;
    int currentSlot_ = 0;  // the grid's Tab stop
    int currentStep_ = 0;
    QSpinBox* tempo_ = nullptr;
    QComboBox* length_ = nullptr;
    QSpinBox* bars_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* stop_ = nullptr;
    QBoxLayout* bar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    std::array<std::vector<StepCell*>, SlotCount> cells_;
    int shownLength_ = 0;

    QTimer loop_;           // fires where the next loop starts
    QTimer playhead_;       // moves the playing step while the loop runs
    QElapsedTimer clock_;   // since Play
    qint64 loopStart_ = 0;  // when the loop playing now began, on clock_
    int loopMs_ = 0;        // how long it lasts
    int playingStep_ = -1;
};

}  // namespace brevik
