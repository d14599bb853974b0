#pragma once

#include <QDialog>

#include <array>
#include <string>

#include "commands/app_state.h"

class QLineEdit;

namespace brevik {

// The 27C160 ("Vastbank") dialog: four bank files joined into one image. The main window
// makes it on first use and keeps it, so the four paths stay between showings. Its buttons
// run the bank commands on the main window's state.
class TVastbankForm : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 768;
    static constexpr int kClientHeight = 334;
    static constexpr int kBanks = 4;

    // Runs its commands on state; centres on parent, the main window.
    TVastbankForm(AppState& state, QWidget* parent);

    // Bank 1..4.
    std::string BankText(int bank) const;
    void SetBankText(int bank, const std::string& text);

  private:
    // Bank 1..4's label, edit box, Browse button and " X ", tabbing on from `previous`; the
    // Browse button, which the next row tabs on from.
    QWidget* AddBankRow(AppState& state, int bank, QWidget* previous);

    std::array<QLineEdit*, kBanks> edits_{};
};

}  // namespace brevik
