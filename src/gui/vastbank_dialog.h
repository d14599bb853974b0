#pragma once

#include <QDialog>

#include <array>
#include <string>

class QLineEdit;

namespace brevik {

class TForm1;

// The 27C160 ("Vastbank") dialog: four bank files joined into one image. Made once at
// start-up and kept, so the four paths stay between showings. Its buttons run the bank
// commands on the main window's state.
class TVastbankForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 768;
    static constexpr int kClientHeight = 334;
    static constexpr int kBanks = 4;

    // Centres on mainWindow and serves its bank texts from now on.
    explicit TVastbankForm(TForm1& mainWindow);

    // Bank 1..4.
    std::string BankText(int bank) const;
    void SetBankText(int bank, const std::string& text);

private:
    std::array<QLineEdit*, kBanks> edits_{};
};

}  // namespace brevik
