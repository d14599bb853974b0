/*
 * Font and colour helpers for the windows: font substitutes, pixel-sized fonts, narrowing a
 * widget's font to fit a text, a palette that sets every role, the repeating panel colours and the
 * red remove label. Fill and SetTextColour change one role in a copy of the widget's palette and
 * set it back, so its other roles stay as they were. ApplyRemoveLabelLook builds on PixelFont and
 * SetTextColour.
 */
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
    // The substitutions are global to the application, so they reach every widget built after this
    // call.
    for (const char* family : {kTahoma, kMsSansSerif, kArial}) {
        QFont::insertSubstitution(QString::fromLatin1(family), QStringLiteral("Liberation Sans"));
    }
}

// A size in pixels rather than points, so the text height does not follow the screen's DPI.
QFont PixelFont(const char* family, int pixels) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    return font;
}

void FitTextWidth(QWidget* widget, const QString& text, int width) {
    // Each line is measured on its own; only the widest one has to fit.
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
    // The font is set even when unchanged; a later call starts from the font as narrowed here.
    widget->setFont(font);
}

QPalette OwnPalette() {
    // Every role of every state is set, so nothing of the desktop's palette shows through.
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor greyText(109, 109, 109);  // 5:1 on the disabled fields' grey
    const QColor face(240, 240, 240);
    const QColor button(225, 225, 225);
    const QColor highlight(0, 84, 153);  // white text on it: 7.8:1
    struct Role {
        QPalette::ColorRole role;
        QColor normal;
        QColor disabled;
    };
    const Role roles[] = {
        {QPalette::Window, face, face},
        {QPalette::WindowText, black, greyText},
        {QPalette::Base, white, face},
        {QPalette::AlternateBase, QColor(245, 245, 245), face},
        {QPalette::ToolTipBase, QColor(255, 255, 225), QColor(255, 255, 225)},
        {QPalette::ToolTipText, black, black},
        {QPalette::PlaceholderText, greyText, greyText},
        {QPalette::Text, black, greyText},
        {QPalette::Button, button, face},
        {QPalette::ButtonText, black, greyText},
        {QPalette::BrightText, white, white},
        {QPalette::Light, white, white},
        {QPalette::Midlight, QColor(227, 227, 227), QColor(227, 227, 227)},
        {QPalette::Mid, QColor(160, 160, 160), QColor(160, 160, 160)},
        {QPalette::Dark, QColor(105, 105, 105), QColor(105, 105, 105)},
        {QPalette::Shadow, black, black},
        {QPalette::Highlight, highlight, QColor(200, 200, 200)},
        {QPalette::HighlightedText, white, black},
        {QPalette::Link, QColor(0, 0, 238), greyText},
        {QPalette::LinkVisited, QColor(85, 26, 139), greyText},
    };
    QPalette palette;
    for (const Role& r : roles) {
        // Active and Inactive share the normal colours, so a window looks the same with or without
        // focus; only Disabled takes the second colour.
        palette.setColor(QPalette::Active, r.role, r.normal);
        palette.setColor(QPalette::Inactive, r.role, r.normal);
        palette.setColor(QPalette::Disabled, r.role, r.disabled);
    }
    return palette;
}

QColor PanelColour(int panel) {
    const std::array<QColor, 3> cycle = {kSkyBlue, kSilver, kMoneyGreen};
    // From panel 1 the colours repeat every three: 1 sky blue, 2 silver, 3 money green, 4 sky blue
    // again.
    return cycle[static_cast<std::size_t>((panel - 1) % 3)];
}

void Fill(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
    // Without auto-fill a plain widget does not paint its Window role, and the colour would not
    // show.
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
    // Plain text keeps the label from reading its text as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColour(label, QColor(255, 0, 0));
    label->setToolTip(QStringLiteral("Remove"));
}

}  // namespace brevik
