#pragma once

#include <optional>

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "commands/app_state.h"
#include "core/eprom/slot_analysis.h"
#include "core/eprom/slot_table.h"

class QFont;
class QLabel;
class QPushButton;

namespace brevik {

class WindowUi;

// The sound of one slot as the machine plays it: the lowest and highest sample of each pixel
// column. The full width is the slot's whole capacity, so a short sound stays short.
class SlotWaveform : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 22;

    explicit SlotWaveform(QWidget* parent = nullptr);

    // capacitySamples: how many samples the slot holds (its capacity in bytes / 2).
    void SetSound(const std::vector<std::int16_t>& heard, std::uint32_t capacitySamples);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<std::pair<std::int16_t, std::int16_t>> columns_;  // min, max; only as many
                                                                  // columns as the sound fills
};

// Tools > Slot Overview: the 24 slots in screen order as the image will hold them, with how
// much of each slot is used, its peak level and what will sound wrong. One window for the
// whole run; it reads the slots afresh each time it is shown and on Refresh. What its reading
// has to say is said over this window. Return refreshes, Esc closes.
class TfrmSlotOverview : public QWidget {
    Q_OBJECT
  public:
    // Reads the slots through state; a window of its own above parent.
    explicit TfrmSlotOverview(AppState& state, QWidget* parent = nullptr);
    ~TfrmSlotOverview() override;

    // Reads the 24 slots again and shows what they hold now.
    void Refresh();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct Row {
        SlotWaveform* wave = nullptr;
        QLabel* used = nullptr;
        QLabel* peak = nullptr;
        QLabel* loudness = nullptr;
        QLabel* marks = nullptr;
    };

    // The widths of the text columns: each as wide as its widest possible text.
    struct Columns {
        int caption = 0;
        int used = 0;
        int peak = 0;
        int loudness = 0;
        int marks = 0;
    };
    static Columns MeasureColumns(const QFont& plain, const QFont& bold);

    QWidget* BuildHeading(const QFont& bold, const Columns& widths);
    // The 24 rows, one below the other, with their widgets in rows_.
    QWidget* BuildRows(const QFont& plain, const QFont& bold, const Columns& widths);
    // At `size`, over the middle of the main window, all of it on the screen.
    void PlaceOnScreen(QSize size, const QWidget* mainWindow);

    void ShowReport(int slot, const SlotReport& report, std::optional<double> loudness);
    void WidenForTheRows();

    AppState& state_;
    std::unique_ptr<WindowUi> ownUi_;
    QPushButton* refresh_ = nullptr;
    std::array<Row, SlotCount> rows_{};
    int marksWidth_ = 0;  // the marks column at its narrowest
    int fullWidth_ = 0;
    QLabel* encoding_ = nullptr;  // the encoding the rows are heard with
};

}  // namespace brevik
