#pragma once

namespace brevik {

// Sets the application's style and palette: the platform's style, with a focus frame that
// stands out (kFocusFrame, drawn inside the edit box or button, so nothing moves), and the
// program's own palette (OwnPalette), whatever the desktop's theme. The menu bar's overflow arrow
// is read from disk when it is first drawn rather than when the menu bar is made. Reading that
// picture loads every image-format plugin, which costs the first paint a few milliseconds; the
// arrow only shows on a menu bar too narrow for its menus, which the fixed-size main window
// never is. Call once, after the QApplication exists and before any window is built.
void InstallStartupStyle();

}  // namespace brevik
