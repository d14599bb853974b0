// The yardstick for the desktop program's start-up: the least a Qt Widgets program does to
// put a window of the main window's size on the screen. scripts/time-first-paint times both.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Minimal Qt Window"));
    auto* label = new QLabel(QStringLiteral("Minimal Qt Window"), &window);
    window.setCentralWidget(label);
    window.resize(821, 646);  // the main window's client area
    window.show();
    return QApplication::exec();
}
