// Paints the program's pictures at build time: the About box picture (a drum machine with its
// 24 pads, and the sound EPROM it plays from) and the application icon. Plain QPainter on a
// QImage, so no screen and no fonts are needed.
//
//   brevik_draw_pictures ABOUT.png ICON.png

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

const QColor kBody(46, 49, 56);
const QColor kBodyEdge(24, 26, 30);
const QColor kPanel(66, 70, 79);
const QColor kOrange(255, 115, 49);
const QColor kPad(206, 208, 212);
const QColor kPadLit(166, 202, 240);
const QColor kDisplay(120, 180, 110);

// The drum machine seen from above: display and sliders at the back, the orange strip with
// its eight column marks, and three rows of eight pads, one per sound slot.
void DrawMachine(QPainter& p, const QRectF& r) {
    const qreal u = r.width() / 100.0;  // one unit: a hundredth of the body's width
    p.setPen(QPen(kBodyEdge, 0.8 * u));
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0, kBody.lighter(125));
    shade.setColorAt(1, kBody);
    p.setBrush(shade);
    p.drawRoundedRect(r, 5 * u, 5 * u);

    // Back panel: display, sliders.
    const QRectF back(r.left() + 5 * u, r.top() + 5 * u, r.width() - 10 * u, 20 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.drawRoundedRect(back, 2 * u, 2 * u);
    const QRectF display(back.left() + 3 * u, back.top() + 4 * u, 34 * u, 12 * u);
    p.setBrush(kDisplay);
    p.drawRect(display);
    p.setBrush(kDisplay.darker(160));
    for (int i = 0; i < 6; ++i) {
        p.drawRect(QRectF(display.left() + (3 + 5 * i) * u, display.top() + 4 * u, 3.5 * u, 4 * u));
    }
    for (int i = 0; i < 5; ++i) {
        const qreal x = back.left() + (45 + 9 * i) * u;
        p.setBrush(kBodyEdge);
        p.drawRect(QRectF(x, back.top() + 3 * u, 1.6 * u, 14 * u));
        p.setBrush(i == 2 ? kOrange : kPad);
        p.drawRect(QRectF(x - 2 * u, back.top() + (5 + 2 * (i % 3)) * u, 5.6 * u, 3.5 * u));
    }

    // The orange strip over the pad columns.
    const qreal padTop = back.bottom() + 9 * u;
    const QRectF strip(r.left() + 5 * u, back.bottom() + 3 * u, r.width() - 10 * u, 4 * u);
    p.setBrush(kOrange);
    p.drawRect(strip);
    const qreal pitch = (r.width() - 10 * u) / 8;
    p.setBrush(Qt::black);
    for (int c = 0; c < 8; ++c) {
        p.drawEllipse(QPointF(strip.left() + pitch * (c + 0.5), strip.center().y()), 0.9 * u,
                      0.9 * u);
    }

    // 24 pads: three rows of eight. A few are lit, as if playing.
    const qreal rowPitch = (r.bottom() - 5 * u - padTop) / 3;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 8; ++c) {
            const QRectF pad(strip.left() + pitch * c + 1.2 * u, padTop + rowPitch * row,
                             pitch - 2.4 * u, rowPitch - 2.4 * u);
            const bool lit = (row == 0 && c == 0) || (row == 1 && c == 4) || (row == 2 && c == 6);
            QLinearGradient rubber(pad.topLeft(), pad.bottomLeft());
            const QColor face = lit ? kPadLit : kPad;
            rubber.setColorAt(0, face.lighter(110));
            rubber.setColorAt(1, face.darker(115));
            p.setBrush(rubber);
            p.setPen(QPen(kBodyEdge, 0.4 * u));
            p.drawRoundedRect(pad, 1.5 * u, 1.5 * u);
        }
    }
}

// A windowed EPROM: ceramic body, legs along both long sides, the quartz erase window.
void DrawEprom(QPainter& p, const QRectF& r, int legsPerSide) {
    const qreal legPitch = r.height() / legsPerSide;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 205));
    for (int i = 0; i < legsPerSide; ++i) {
        const qreal y = r.top() + legPitch * (i + 0.3);
        p.drawRect(QRectF(r.left() - r.width() * 0.12, y, r.width() * 0.12, legPitch * 0.4));
        p.drawRect(QRectF(r.right(), y, r.width() * 0.12, legPitch * 0.4));
    }
    p.setPen(QPen(QColor(20, 20, 24), r.width() * 0.02));
    p.setBrush(QColor(52, 52, 60));
    p.drawRoundedRect(r, r.width() * 0.05, r.width() * 0.05);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 34));
    p.drawEllipse(QPointF(r.center().x(), r.top() + r.width() * 0.12), r.width() * 0.08,
                  r.width() * 0.08);  // the notch
    const qreal w = r.width() * 0.5;
    const QRectF window(r.center().x() - w / 2, r.center().y() - w / 2, w, w);
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(window.adjusted(-w * 0.12, -w * 0.12, w * 0.12, w * 0.12), w * 0.1, w * 0.1);
    QRadialGradient quartz(window.center(), w / 2);
    quartz.setColorAt(0, QColor(190, 140, 230));
    quartz.setColorAt(0.6, QColor(110, 90, 170));
    quartz.setColorAt(1, QColor(60, 60, 90));
    p.setBrush(quartz);
    p.drawEllipse(window);
}

QImage AboutPicture() {
    QImage image(185, 137, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor(236, 242, 250));
    sky.setColorAt(1, QColor(196, 210, 228));
    p.fillRect(image.rect(), sky);
    DrawMachine(p, QRectF(6, 16, 138, 100));
    DrawEprom(p, QRectF(153, 58, 22, 62), 7);
    return image;
}

// Drawn on a grid of 256 and scaled, so each size is painted from the shapes, not shrunk from
// the largest picture.
QImage Icon(int size = 256) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    DrawMachine(p, QRectF(6, 44, 188, 168));
    DrawEprom(p, QRectF(204, 96, 40, 120), 6);
    return image;
}

// The sizes of the icon theme's folders the desktop looks in.
constexpr int kThemeIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The icon at each theme size in THEME/<N>x<N>/apps/brevik.png, the layout of an icon theme
// such as hicolor.
bool WriteThemeIcons(const QString& theme) {
    for (int size : kThemeIconSizes) {
        const QString folder = theme + QStringLiteral("/%1x%1/apps").arg(size);
        if (!QDir().mkpath(folder) ||
            !Icon(size).save(folder + QStringLiteral("/brevik.png"), "PNG")) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s ABOUT.png ICON.png [THEME-FOLDER]\n", argv[0]);
        return 2;
    }
    if (!AboutPicture().save(QString::fromLocal8Bit(argv[1]), "PNG") ||
        !Icon().save(QString::fromLocal8Bit(argv[2]), "PNG") ||
        (argc == 4 && !WriteThemeIcons(QString::fromLocal8Bit(argv[3])))) {
        std::fprintf(stderr, "%s: cannot write the pictures\n", argv[0]);
        return 1;
    }
    return 0;
}
