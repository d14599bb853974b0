#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <vector>

#include "commands/app_state.h"
#include "core/eprom/slot_table.h"

class QComboBox;
class QBoxLayout;
class QGridLayout;
class QScrollArea;
class QPushButton;
class QSpinBox;

namespace brevik {

// One step of one slot: a square that shows a hit filled and a rest empty. A click hands the
// step to the window; the cell shows what the window's pattern then holds.
class StepCell : public QAbstractButton {
    Q_OBJECT
  public:
    StepCell(int step, QWidget* parent = nullptr);

    bool Hit() const { return hit_; }
    void SetHit(bool hit);
    // The step the loop plays now: drawn lighter or darker so the beat can be followed.
    void SetPlaying(bool playing);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int step_;
    bool hit_ = false;
    bool playing_ = false;
};

// Tools > Kit Audition...: the kit playing a drum pattern. One row per slot in screen order,
// in the panel colours of the main window; Play loops the pattern, each loop rendered from the
// slots as they stand, until Stop. One window for the whole run; it shows AppState::kit and
// changes it only through the kit commands.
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

  private:
    void BuildCells();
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
