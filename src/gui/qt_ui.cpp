#include "gui/qt_ui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <memory>

#include "gui/about_box.h"
#include "gui/kit_import_dialog.h"
#include "gui/look.h"
#include "gui/main_window.h"
#include "gui/prepare_dialog.h"
#include "gui/sample_rate_dialog.h"
#include "gui/sound_player.h"
#include "gui/vastbank_dialog.h"

namespace brevik {

QString QtFileFilter(const std::vector<FileFilter>& filters) {
    QStringList entries;
    for (const FileFilter& filter : filters) {
        const QString description = QString::fromStdString(filter.description);
        QStringList patterns;
        for (const std::string& pattern : filter.patterns) {
            patterns << QString::fromStdString(pattern);
        }
        // Qt reads the patterns from the description's last parentheses, blank-separated; the
        // user sees the description as it is unless its patterns are not the ones that filter.
        const QString shown = u'(' + patterns.join(u' ') + u')';
        if (description.endsWith(shown, Qt::CaseInsensitive)) {
            entries << description;
        } else {
            entries << description + u' ' + shown;
        }
    }
    return entries.join(QStringLiteral(";;"));
}

// ---------------------------------------------------------------------------------------------

QtUi::QtUi() = default;

// Windows made before there was a main window have no parent to delete them.
QtUi::~QtUi() {
    delete about_.data();
    delete sampleRate_.data();
    delete prepare_.data();
}

void QtUi::SetMainWindow(TForm1& mainWindow) {
    mainWindow_ = &mainWindow;
}

QWidget* QtUi::Owner() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (owner_) return owner_;
    return mainWindow_;
}

QtUi::OwnerScope::OwnerScope(QtUi* ui, QWidget* window) : ui_(window ? ui : nullptr) {
    if (!ui_) return;
    before_ = ui_->owner_;
    ui_->owner_ = window;
}

QtUi::OwnerScope::~OwnerScope() {
    if (ui_) ui_->owner_ = before_;
}

Answer QtUi::ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
                         Icon icon) {
    QMessageBox box(Owner());
    box.setWindowTitle(QString::fromStdString(caption));
    box.setTextFormat(Qt::PlainText);  // paths may hold "<"
    box.setText(QString::fromStdString(text));
    switch (icon) {
        case Icon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    if (buttons == Buttons::PrepareUseAsIsCancel) {
        QPushButton* prepare = box.addButton(QStringLiteral("Prepare"), QMessageBox::AcceptRole);
        QPushButton* asIs = box.addButton(QStringLiteral("Use As Is"), QMessageBox::AcceptRole);
        box.setEscapeButton(box.addButton(QMessageBox::Cancel));
        box.setDefaultButton(prepare);
        box.exec();
        if (box.clickedButton() == prepare) return Answer::Prepare;
        if (box.clickedButton() == asIs) return Answer::UseAsIs;
        return Answer::Cancel;
    }
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    if (buttons == Buttons::OkCancel) {
        // Esc and the close box both land on Cancel.
        box.setEscapeButton(box.addButton(QMessageBox::Cancel));
    } else {
        box.setEscapeButton(ok);
    }
    box.exec();
    // A notice goes on however it was closed; a question only on OK.
    if (buttons == Buttons::Ok) return Answer::Ok;
    return box.clickedButton() == ok ? Answer::Ok : Answer::Cancel;
}

void QtUi::ReportError(const std::string& text) {
    ShowMessage(text, "Brevik", Buttons::Ok, Icon::Critical);
}

std::optional<std::string> QtUi::RunFileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(Owner(), QString::fromStdString(request.title),
                       QString::fromStdString(request.initialDir));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is taken; nothing asks before overwriting
    // (the commands ask themselves) and no extension is added.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setDefaultSuffix(QString());
    if (request.folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    }
    dialog.setNameFilter(QtFileFilter(request.filters));
    if (request.save && !request.proposedName.empty()) {
        dialog.selectFile(QString::fromStdString(request.proposedName));
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.first().toStdString();
}

std::optional<std::uint32_t> QtUi::RunSampleRateDialog() {
    if (!sampleRate_) sampleRate_ = new TfrmSampleRate(*this, mainWindow_);
    return sampleRate_->Run();
}

namespace {

constexpr int kQuestionWidth = 520;

// A long question wraps at a reading width instead of stretching the box across the screen.
void FitQuestion(QInputDialog& dialog) {
    if (auto* label = dialog.findChild<QLabel*>()) label->setWordWrap(true);
    const int width = std::max(dialog.sizeHint().width(), kQuestionWidth);
    const int height = dialog.heightForWidth(width);
    dialog.resize(width, height > 0 ? height : dialog.sizeHint().height());
}

}  // namespace

std::optional<std::string> QtUi::AskText(const std::string& title, const std::string& label,
                                         const std::string& proposed) {
    QInputDialog dialog(Owner());
    dialog.setWindowTitle(Q(title));
    dialog.setLabelText(Q(label));
    dialog.setTextValue(Q(proposed));
    FitQuestion(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

std::optional<int> QtUi::AskChoice(const std::string& title, const std::string& label,
                                   const std::vector<std::string>& items, int selected) {
    QStringList names;
    for (const std::string& item : items) names << Q(item);
    QInputDialog dialog(Owner());
    dialog.setWindowTitle(Q(title));
    dialog.setLabelText(Q(label));
    dialog.setComboBoxItems(names);
    dialog.setComboBoxEditable(false);
    if (selected >= 0 && selected < names.size()) dialog.setTextValue(names[selected]);
    FitQuestion(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const auto at = names.indexOf(dialog.textValue());
    if (at < 0) return std::nullopt;
    return static_cast<int>(at);
}

std::optional<PrepareChoice> QtUi::RunPrepareDialog(const std::string& sourcePath, int slot) {
    if (!prepare_) prepare_ = new TfrmPrepareSound(mainWindow_);
    return prepare_->Run(sourcePath, slot);
}

std::optional<std::vector<int>> QtUi::RunKitImportDialog(const KitTable& table) {
    return TfrmImportKit::Run(table, Owner());
}

void QtUi::BeginBusy() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUi::EndBusy() {
    QGuiApplication::restoreOverrideCursor();
}

void QtUi::PlaySound(const std::string& path) {
    // One player: a new sound stops the one still playing. Without an audio device the
    // effect never becomes ready and stays silent, and so does a program without its player
    // module; nothing here waits for it.
    playback_.Play(QString::fromStdString(path));
}

void QtUi::StopSound() {
    playback_.Stop();
}

#ifdef Q_OS_LINUX
namespace {

// The parent of the openers left running. Never destroyed: destroying a QProcess whose process
// still runs kills that process, with a warning. Its children stay reachable, not leaked.
QObject& RunningOpeners() {
    static QObject* const openers = new QObject;
    return *openers;
}

// xdg-open says by its exit status whether a program took the file: 3 when none opens its
// type. The wait blocks the program as its other busy work does, under the hourglass and
// without taking user input. An opener still running after `waitMs` (some wait for the viewer
// to close) counts as opened and is left to run: Qt reaps it when it ends (no zombie) and its
// QProcess is deleted then; if the program quits first, the opener outlives it. Its output
// goes where the program's goes: no pipes to keep read.
bool RunOpener(const QString& file, int waitMs) {
    auto opener = std::make_unique<QProcess>();
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    opener->start(QStringLiteral("xdg-open"), {file});
    const bool finished = opener->waitForFinished(waitMs);
    QGuiApplication::restoreOverrideCursor();
    if (!finished && opener->state() != QProcess::NotRunning) {
        QObject::connect(opener.get(), &QProcess::finished, opener.get(), &QObject::deleteLater);
        opener.release()->setParent(&RunningOpeners());
        return true;
    }
    // Not started, crashed or said no.
    return finished && opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
}

}  // namespace
#endif

bool QtUi::OpenDocument(const std::string& path) {
    const QFileInfo file(QString::fromStdString(path));
    if (!file.isFile()) return false;
#ifdef Q_OS_LINUX
    return RunOpener(file.absoluteFilePath(), openerWaitMs_);
#else
    // The launcher reports success as soon as it starts, whether a program takes the file or not.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
#endif
}

void QtUi::SetOpenerWait(int milliseconds) {
    openerWaitMs_ = milliseconds;
}

void QtUi::ShowAboutBox() {
    if (!about_) about_ = new TAboutForm(mainWindow_);
    about_->ShowModal();
}

// Only the main window's own commands show and close its 27C160 dialog, so it is there.
void QtUi::ShowVastbankDialog() {
    mainWindow_->VastbankForm().exec();
}

void QtUi::CloseVastbankDialog() {
    mainWindow_->VastbankForm().accept();
}

}  // namespace brevik
