#include "gui/look.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <array>

namespace brevik {

void InstallFontSubstitutes() {
    for (const char* family : {kTahoma, kMsSansSerif, kArial}) {
        QFont::insertSubstitution(QString::fromLatin1(family), QStringLiteral("Liberation Sans"));
    }
}

QFont PixelFont(const char* family, int pixels) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    return font;
}

void FitTextWidth(QWidget* widget, const QString& text, int width) {
    const QStringList lines = text.split(u'\n');
    auto widest = [&](const QFont& font) {
        const QFontMetrics metrics(font);
        int w = 0;
        for (const QString& line : lines) w = std::max(w, metrics.horizontalAdvance(line));
        return w;
    };
    QFont font = widget->font();
    // Below three quarters of its width a text is no longer easy to read; it is cut there.
    for (int stretch = 99; stretch >= 75 && widest(font) > width; --stretch) {
        font.setStretch(stretch);
    }
    widget->setFont(font);
}

QColor PanelColour(int panel) {
    const std::array<QColor, 3> cycle = {kSkyBlue, kSilver, kMoneyGreen};
    return cycle[static_cast<std::size_t>((panel - 1) % 3)];
}

void Fill(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

void ApplyRemoveLabelLook(QLabel* label) {
    QFont font = PixelFont(kTahoma, 13);
    font.setBold(true);
    font.setItalic(true);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColour(label, QColor(255, 0, 0));
    label->setToolTip(QStringLiteral("Remove"));
}

}  // namespace brevik
