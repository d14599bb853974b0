#include "gui/sample_rate_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "commands/slot_commands.h"
#include "core/audio/ulaw.h"
#include "gui/look.h"
#include "gui/widgets.h"

namespace brevik {

TfrmSampleRate::TfrmSampleRate(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmSampleRate"));
    setWindowTitle(QStringLiteral("Choose Sample Rate"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(PixelFont(kTahoma, 11));

    AddLabel(this, QStringLiteral("Label1"),
             QStringLiteral("Enter the Sample Rate for the new WAV file: "), {24, 24, 261, 16},
             PixelFont(kTahoma, 13));
    entry_ = new QLineEdit(this);
    entry_->setObjectName(QStringLiteral("MaskEdit1"));
    entry_->setFont(PixelFont(kTahoma, 13));
    entry_->setGeometry(112, 53, 55, 24);
    entry_->setInputMask(QStringLiteral("00000; "));  // five digits, blanks shown as spaces
    AddLabel(this, QStringLiteral("Label2"), QStringLiteral("Hz"), {173, 56, 14, 16},
             PixelFont(kTahoma, 13));
    AddLabel(this, QStringLiteral("Label3"),
             QString::fromStdString("(Values from " + UlawRateRangeText() + " only)"),
             {62, 83, 166, 13}, PixelFont(kTahoma, 11));

    const DialogButtons buttons = AddDialogButtons(this, {46, 128, 75, 25}, {173, 128, 75, 25});
    connect(buttons.ok, &QPushButton::clicked, this, [this] { btnOKClick(); });

    setTabOrder(entry_, buttons.ok);
    setTabOrder(buttons.ok, buttons.cancel);
}

std::optional<std::uint32_t> TfrmSampleRate::Run() {
    if (exec() != QDialog::Accepted) return std::nullopt;
    return sampleRate_;
}

// Each showing starts from the rate last confirmed; what was typed before a Cancel is gone.
void TfrmSampleRate::showEvent(QShowEvent* event) {
    entry_->setText(QString::number(sampleRate_));
    entry_->setFocus();
    QDialog::showEvent(event);
}

// The offered rate is selected, so that typing replaces it. Only once the dialog is up: on
// showing, QDialog hands the entry a tab focus, which puts a masked field's cursor on its
// first blank and drops any selection.
void TfrmSampleRate::setVisible(bool visible) {
    QDialog::setVisible(visible);
    if (visible) entry_->selectAll();
}

void TfrmSampleRate::btnOKClick() {
    std::uint32_t rate = 0;
    // A refused entry stays in the open dialog for the user to mend.
    if (!AcceptSampleRateEntry(dialogs_, entry_->text().toStdString(), rate)) {
        entry_->setFocus();
        return;
    }
    sampleRate_ = rate;
    accept();
}

}  // namespace brevik
