/*
 * Builds the frameless About dialog: a fixed-size white window with a panel that holds a picture
 * at its left and lines of text to its right, plus an OK button that accepts it. ShowModal centres
 * the box on the screen of its parent, or on its own screen, before the blocking exec. paintEvent
 * draws a two-line border after the base painting, since the window has no frame of its own.
 */
#include "gui/about_box.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "core/version.h"
#include "gui/look.h"
#include "gui/widgets.h"

namespace brevik {

namespace {

// The picture ends at x 193 in the panel, so the text starts clear of it. With the panel 385 wide,
// each line gets 175 pixels.
constexpr int kTextLeft = 210;

// One line of the text beside the picture, narrowed to the room right of it.
void AddLine(QWidget* panel, const char* name, const QString& text, int y, const QFont& font) {
    // Reads the panel's width at call time, so the panel's geometry must be set before any line is
    // added.
    AddFittedLabel(panel, QString::fromLatin1(name), text, font, {kTextLeft, y},
                   panel->width() - kTextLeft);
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(PixelFont(kMsSansSerif, 11));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    // Without this the white Window colour of the palette is not painted behind the dialog.
    setAutoFillBackground(true);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(8, 8, 385, 177);

    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setGeometry(8, 8, 185, 137);
    picture->setPixmap(QPixmap(QStringLiteral(":/brevik/about_picture.png")));

    QFont productFont = PixelFont(kArial, 13);
    productFont.setBold(true);
    AddLine(panel, "ProductName", QStringLiteral("Brevik"), 13, productFont);
    const QFont text = font();
    AddLine(panel, "lblDescription", QStringLiteral("Kawai R100 BIN File EPROM Builder"), 30, text);
    AddLine(panel, "Version", QStringLiteral("Version ") + QString::fromLatin1(kBrevikVersion), 80,
            text);
    AddLine(panel, "Copyright", QStringLiteral("© 2026 The Brevik authors. MIT License."), 94,
            text);
    AddLine(panel, "Comments", QStringLiteral("Manual: Help > User Manual PDF"), 109, text);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(174, 200, 75, 25);
    ok->setDefault(true);
    // accept ends the exec started in ShowModal.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutForm::ShowModal() {
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    // The top-left is the screen's free area centre minus the box's own centre. Without a screen
    // the box stays where it is.
    if (screen) move(screen->availableGeometry().center() - rect().center());
    exec();
}

void TAboutForm::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // The box has no frame of its own: a white edge, then a black line inside it.
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.drawRect(0, 0, width() - 1, height() - 1);
    painter.setPen(Qt::black);
    painter.drawRect(1, 1, width() - 3, height() - 3);
}

}  // namespace brevik
