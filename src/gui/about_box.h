#pragma once

#include <QDialog>

namespace brevik {

// The About box: no title bar, white, a black line one pixel inside its edge. Made once at
// start-up and shown again as often as Help > About is chosen.
class TAboutForm : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 412;
    static constexpr int kClientHeight = 233;

    explicit TAboutForm(QWidget* parent = nullptr);

    // Shows the box modally in the middle of the screen; returns when OK closes it.
    void ShowModal();

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace brevik
