#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QStyle>

class QDialog;
class QFont;
class QPushButton;

namespace brevik {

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

// A slot's gauge: a flat bar, blue from the left over white, as far as its value goes; no
// frame, groove or text (a 3-pixel bar has no room for them). Painted by itself rather than
// by a style sheet, which would cost each of the 24 gauges a style of its own at start-up.
class SlotGauge : public QProgressBar {
    Q_OBJECT
  public:
    explicit SlotGauge(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A plain-text label filling `geometry`, its text at the top left, the font narrowed where
// the text would not fit the width.
QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry,
                 const QFont& font);

// A plain-text label at `at`, as wide and high as its text; with a maxWidth, the font is first
// narrowed where the text would be wider.
QLabel* AddFittedLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
                       const QPoint& at, int maxWidth = 0);

// A fixed dialog's two buttons: "btnCancel", which rejects the dialog, and "btnOK", the
// default button, whose click the dialog connects itself. Each has the style's icon.
struct DialogButtons {
    QPushButton* cancel = nullptr;
    QPushButton* ok = nullptr;
};
DialogButtons AddDialogButtons(QDialog* dialog, const QRect& cancelGeometry,
                               const QRect& okGeometry,
                               const QString& cancelText = QStringLiteral("Cancel"),
                               const QString& okText = QStringLiteral("OK"),
                               QStyle::StandardPixmap okIcon = QStyle::SP_DialogOkButton);

}  // namespace brevik
