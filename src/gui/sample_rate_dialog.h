#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

#include "commands/ui.h"

class QLineEdit;

namespace brevik {

// Asks for the sample rate of the WAV file a u-law import writes. Made on first use and kept;
// the rate last confirmed is offered again at the next showing.
class TfrmSampleRate : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 302;
    static constexpr int kClientHeight = 179;
    static constexpr std::uint32_t kInitialRate = 24000;

    // dialogs shows the message that refuses an entry; parent is the window the dialog
    // centres on.
    explicit TfrmSampleRate(Dialogs& dialogs, QWidget* parent = nullptr);

    std::uint32_t SampleRate() const { return sampleRate_; }

    // Shows the dialog modally: the rate on OK, nullopt on Cancel.
    std::optional<std::uint32_t> Run();

    // Shown, the offered rate is selected for typing over.
    void setVisible(bool visible) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void btnOKClick();

    Dialogs& dialogs_;
    std::uint32_t sampleRate_ = kInitialRate;
    QLineEdit* entry_ = nullptr;
};

}  // namespace brevik
