/*
 * Holds the small widgets and helpers the dialogs are built from. ClickLabel turns a left press
 * and release over a label into a clicked signal. SlotScrollBox moves its view only by whole wheel
 * notches, also when the wheel turns over its scroll bar. SlotGauge draws its progress as solid
 * blue on white. The Add functions create a named label or a Cancel and OK pair with the given
 * font, text and geometry.
 */
#include "gui/widgets.h"

#include <QDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include "gui/look.h"

namespace brevik {

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    // A press of any other button clears pressed_, so a left release that follows it alone does
    // not click.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

// A click counts when the button comes up over the label, as for a button.
void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) Q_EMIT clicked();
}

// ---------------------------------------------------------------------------------------------

SlotScrollBox::SlotScrollBox(QWidget* parent) : QScrollArea(parent) {
    // Without this filter, the scroll bar would take wheel turns over it and scroll by its own
    // step.
    verticalScrollBar()->installEventFilter(this);
}

void SlotScrollBox::wheelEvent(QWheelEvent* event) {
    event->accept();
    // Turning away from the user gives a positive angle and scrolls up.
    pendingAngle_ += event->angleDelta().y();
    // Integer division drops any part notch and keeps it in pendingAngle_: one and a half notches'
    // worth of angle scrolls one notch and saves the half for the next turn.
    const int notches = pendingAngle_ / kAnglePerNotch;
    if (notches == 0) return;
    pendingAngle_ -= notches * kAnglePerNotch;
    QScrollBar* bar = verticalScrollBar();
    // QScrollBar keeps the value inside its range, so the ends hold.
    bar->setValue(bar->value() - notches * kPixelsPerNotch);
}

bool SlotScrollBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == verticalScrollBar() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        // Returning true stops the scroll bar from also scrolling by the same event.
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

SlotGauge::SlotGauge(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    // paintEvent fills the whole rect, so nothing behind needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SlotGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const qint64 span = qint64(maximum()) - minimum();
    // An empty or inverted range, or a value at the minimum, leaves the gauge plain white.
    if (span <= 0 || value() <= minimum()) return;
    // Whole pixels, rounded down, as far as the value reaches.
    const auto filled = static_cast<int>(width() * (qint64(value()) - minimum()) / span);
    painter.fillRect(0, 0, filled, height(), QColor(0, 0, 255));
}

// ---------------------------------------------------------------------------------------------

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry,
                 const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(font);
    label->setGeometry(geometry);
    FitTextWidth(label, text, geometry.width());
    return label;
}

QLabel* AddFittedLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
                       const QPoint& at, int maxWidth) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // A maxWidth of zero or less skips fitting; the size is taken from sizeHint after the font and
    // fitting are set.
    if (maxWidth > 0) FitTextWidth(label, text, maxWidth);
    label->move(at);
    label->resize(label->sizeHint());
    return label;
}

DialogButtons AddDialogButtons(QDialog* dialog, const QRect& cancelGeometry,
                               const QRect& okGeometry, const QString& cancelText,
                               const QString& okText, QStyle::StandardPixmap okIcon) {
    QStyle* style = dialog->style();
    DialogButtons buttons;
    buttons.cancel =
        new QPushButton(style->standardIcon(QStyle::SP_DialogCancelButton), cancelText, dialog);
    buttons.cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons.cancel->setGeometry(cancelGeometry);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    buttons.ok = new QPushButton(style->standardIcon(okIcon), okText, dialog);
    buttons.ok->setObjectName(QStringLiteral("btnOK"));
    buttons.ok->setGeometry(okGeometry);
    // OK is the default button, so Enter presses it; what it does is connected by the caller.
    buttons.ok->setDefault(true);
    return buttons;
}

}  // namespace brevik
