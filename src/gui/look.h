#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <string>
#include <string_view>

class QLabel;
class QWidget;

namespace brevik {

// The window fonts, by the names the windows were drawn with.
inline constexpr char kTahoma[] = "Tahoma";
inline constexpr char kMsSansSerif[] = "MS Sans Serif";
inline constexpr char kArial[] = "Arial";

// Where Tahoma, MS Sans Serif or Arial is missing, Liberation Sans stands in: its widths are
// close to theirs, so the texts fit the fixed layouts. Call once, before any window is built.
void InstallFontSubstitutes();

// A font of the given family with characters `pixels` high.
QFont PixelFont(const char* family, int pixels);

// Narrows the widget's font, if need be, until each line of `text` is at most `width` pixels
// wide. The substitute fonts run a little wider than the ones the fixed layouts were drawn
// with; this keeps a text from being cut at the edge of its place.
void FitTextWidth(QWidget* widget, const QString& text, int width);

inline const QColor kGrey{128, 128, 128};
inline const QColor kSkyBlue{166, 202, 240};
inline const QColor kSilver{192, 192, 192};
inline const QColor kMoneyGreen{192, 220, 192};

// The program's own colours for its windows, set for every role and state: light fields and
// buttons with black text, as the fixed light panels were drawn for. The desktop's theme
// would otherwise paint them: a dark one turns the edit boxes and buttons black on the light
// panels, and a theme that darkens only some roles leaves black text on black.
QPalette OwnPalette();

// The 2-pixel frame that marks the edit box or button holding the keyboard focus: dark enough
// to stand out on the white boxes, the light buttons and every pastel panel.
inline const QColor kFocusFrame{0, 0, 128};
inline constexpr int kFocusFrameWidth = 2;

// The colours of the eight slot panels, repeating sky blue, silver, money green from panel 1.
// The slot overview paints its rows the same way, so a row there is found by its colour here.
QColor PanelColour(int panel);

// Fills the widget's background with `colour`.
void Fill(QWidget* widget, const QColor& colour);
void SetTextColour(QWidget* widget, const QColor& colour);

// The red bold italic " X " that empties a slot or a bank, with its hint.
void ApplyRemoveLabelLook(QLabel* label);

// UTF-8 text of the core (slot captions, keys) for a widget.
inline QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace brevik
