#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "commands/startup_commands.h"
#include "core/io/temp_file_registry.h"
#include "core/version.h"
#include "gui/look.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/startup_style.h"

namespace {

// The executable's folder with a trailing separator: the help documents lie there or in the
// installed data folder beside it (see HelpDocumentFolders), and sound paths inside it are
// stored relative to it.
std::string ProgramFolder() {
    QString folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder.toStdString();
}

// The files named on the command line (the desktop entry's %F), as absolute paths: Qt has
// taken its own options out already. "--" ends the options; a file:// address is taken as
// the file it names.
std::vector<std::string> FileArguments() {
    std::vector<std::string> files;
    const QStringList args = QCoreApplication::arguments();
    bool options = true;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (options && arg == QLatin1String("--")) {
            options = false;
            continue;
        }
        if (options && arg.startsWith(u'-') && arg.size() > 1) {
            std::fprintf(stderr, "brevik: unknown option %s is ignored\n", qPrintable(arg));
            continue;
        }
        const QUrl url(arg);
        const QString path =
            url.isLocalFile() && arg.startsWith(QLatin1String("file:")) ? url.toLocalFile() : arg;
        files.push_back(QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString());
    }
    return files;
}

void CentreOnScreen(QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit makes a write fail with a message, instead of ending the program with
    // a temporary file left behind.
    brevik::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevik"));
    QApplication::setApplicationVersion(QString::fromLatin1(brevik::kBrevikVersion));
    // The installed menu entry's name: the desktop shows the entry's icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.talvero.brevik"));
    brevik::InstallFontSubstitutes();
    brevik::InstallStartupStyle();

    brevik::QtUi ui;
    try {
        const std::string documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
        brevik::TForm1 mainWindow(ui, documents, ProgramFolder());
        ui.SetMainWindow(mainWindow);

        CentreOnScreen(mainWindow);
        mainWindow.show();
        // Files given at start open once the window is up, so their questions stand over it.
        if (std::vector<std::string> files = FileArguments(); !files.empty()) {
            QTimer::singleShot(0, &mainWindow, [&mainWindow, files] {
                brevik::AppState& state = mainWindow.State();
                brevik::RunCommand(state.ui, [&] { brevik::OpenStartupFiles(state, files); });
            });
        }
        // The icon once the window is up: reading the picture loads the image plugins, which
        // the first paint does not need.
        QTimer::singleShot(
            0, [] { QApplication::setWindowIcon(QIcon(QStringLiteral(":/brevik/brevik.png"))); });
        QApplication::exec();
    } catch (const std::exception& e) {
        ui.ReportError(e.what());
    } catch (...) {
        ui.ReportError("");
    }
    return 0;
}
