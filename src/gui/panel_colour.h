#pragma once

#include <QColor>

#include <array>

namespace brevik {

// The colours of the eight slot panels, repeating sky blue, silver, money green from panel 1.
// The slot overview paints its rows the same way, so a row there is found by its colour here.
inline QColor PanelColour(int panel) {
    static const std::array<QColor, 3> cycle = {QColor(166, 202, 240), QColor(192, 192, 192),
                                                QColor(192, 220, 192)};
    return cycle[(panel - 1) % 3];
}

}  // namespace brevik
