#pragma once

#include <QDialog>

#include <optional>
#include <string>

#include "commands/ui.h"
#include "core/audio/sound_prepare.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;

namespace brevik {

// How a sound of any format is made into a slot sound: normalised or not, pitched, fitted to
// the slot or not, with the length the result will have. Made on first use and kept; the choice
// last confirmed is offered again at the next showing, but for the pitch, which starts at 0.
class TfrmPrepareSound : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 392;
    static constexpr int kClientHeight = 270;
    static constexpr double kLowestPeakDbfs = kLowestNormalizeDbfs;

    // parent is the window the dialog centres on.
    explicit TfrmPrepareSound(QWidget* parent = nullptr);

    const PrepareChoice& Choice() const { return choice_; }

    // Shows the dialog modally for sourcePath going into slot (index into SlotTable): the
    // choice on OK, nullopt on Cancel.
    std::optional<PrepareChoice> Run(const std::string& sourcePath, int slot);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void btnOKClick();
    // The prepared sound's length for the pitch and fit shown now.
    void ShowLength();

    PrepareChoice choice_;
    QLabel* source_ = nullptr;
    QLabel* slot_ = nullptr;
    QCheckBox* normalize_ = nullptr;
    QDoubleSpinBox* peak_ = nullptr;
    QCheckBox* fit_ = nullptr;
    QDoubleSpinBox* pitch_ = nullptr;
    QLabel* length_ = nullptr;
    std::optional<double> sourceSeconds_;  // of the sound being prepared, when known
    double slotSeconds_ = 0;               // the slot's capacity at 31250 Hz
};

}  // namespace brevik
