#include "gui/qt_ui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSoundEffect>
#include <QStringList>
#include <QUrl>

#include <algorithm>

#include "gui/about_box.h"
#include "gui/main_window.h"
#include "gui/prepare_dialog.h"
#include "gui/sample_rate_dialog.h"
#include "gui/vastbank_dialog.h"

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

void ApplyRemoveLabelLook(QLabel* label) {
    QFont font = PixelFont(kTahoma, 13);
    font.setBold(true);
    font.setItalic(true);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(255, 0, 0));
    label->setPalette(p);
    label->setToolTip(QStringLiteral("Remove"));
}

QString QtFileFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        // Several patterns are separated by ";" in the pairs, by blanks in Qt's form.
        const QString patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
        // Qt reads the patterns from the description's last parentheses; the user sees the
        // description as it is unless its patterns are not the ones that filter.
        const QString shown = u'(' + patterns + u')';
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
QtUi::~QtUi() = default;

void QtUi::SetWindows(TForm1* mainWindow, TAboutForm* about, TfrmSampleRate* sampleRate,
                      TVastbankForm* vastbank) {
    mainWindow_ = mainWindow;
    about_ = about;
    sampleRate_ = sampleRate;
    vastbank_ = vastbank;
}

void QtUi::SetPrepareDialog(TfrmPrepareSound* prepare) { prepare_ = prepare; }

QWidget* QtUi::Owner() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return mainWindow_;
}

Answer QtUi::ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
                         Icon icon) {
    QMessageBox box(Owner());
    box.setWindowTitle(QString::fromStdString(caption));
    box.setTextFormat(Qt::PlainText);  // paths may hold "<"
    box.setText(QString::fromStdString(text));
    switch (icon) {
        case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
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
    dialog.setNameFilter(QtFileFilter(request.filter));
    if (request.save && !request.proposedName.empty()) {
        dialog.selectFile(QString::fromStdString(request.proposedName));
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.first().toStdString();
}

std::optional<std::uint32_t> QtUi::RunSampleRateDialog() {
    if (!sampleRate_) return std::nullopt;
    return sampleRate_->Run();
}

std::optional<PrepareChoice> QtUi::RunPrepareDialog(const std::string& sourcePath, int slot) {
    if (!prepare_) return std::nullopt;
    return prepare_->Run(sourcePath, slot);
}

void QtUi::SetStatusText(const std::string& text) {
    if (mainWindow_) mainWindow_->SetStatusText(text);
}

void QtUi::BeginBusy() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

void QtUi::EndBusy() { QGuiApplication::restoreOverrideCursor(); }

void QtUi::PaintNow() {
    if (mainWindow_) mainWindow_->PaintNow();
}

std::string QtUi::SlotText(int slot) const {
    return mainWindow_ ? mainWindow_->SlotText(slot) : std::string();
}

void QtUi::SetSlotText(int slot, const std::string& text) {
    if (mainWindow_) mainWindow_->SetSlotText(slot, text);
}

void QtUi::SetSlotGauge(int slot, int percent) {
    if (mainWindow_) mainWindow_->SetSlotGauge(slot, percent);
}

void QtUi::PlaySound(const std::string& path) {
    // One player: a new sound stops the one still playing. Without an audio device the
    // effect never becomes ready and stays silent; nothing here waits for it.
    if (!player_) player_ = std::make_unique<QSoundEffect>();
    player_->stop();
    const QFileInfo file(QString::fromStdString(path));
    player_->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    player_->play();
}

bool QtUi::OpenDocument(const std::string& path) {
    const QFileInfo file(QString::fromStdString(path));
    // The launcher reports success as soon as it starts, found or not.
    if (!file.isFile()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void QtUi::ShowAboutBox() {
    if (about_) about_->ShowModal();
}

void QtUi::CloseMainWindow() {
    if (mainWindow_) mainWindow_->close();
}

void QtUi::ShowVastbankDialog() {
    if (vastbank_) vastbank_->exec();
}

void QtUi::CloseVastbankDialog() {
    if (vastbank_) vastbank_->accept();
}

std::string QtUi::BankText(int bank) const {
    return vastbank_ ? vastbank_->BankText(bank) : std::string();
}

void QtUi::SetBankText(int bank, const std::string& text) {
    if (vastbank_) vastbank_->SetBankText(bank, text);
}

}  // namespace brevik
