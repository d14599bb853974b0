#include "gui/sample_rate_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "gui/qt_ui.h"
#include "commands/slot_commands.h"

namespace brevik {

namespace {

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                 int pixels) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(PixelFont(kTahoma, pixels));
    label->setGeometry(geometry);
    FitTextWidth(label, text, geometry.width());
    return label;
}

}  // namespace

TfrmSampleRate::TfrmSampleRate(Ui& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui_(ui) {
    setObjectName(QStringLiteral("frmSampleRate"));
    setWindowTitle(QStringLiteral("Choose Sample Rate"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(PixelFont(kTahoma, 11));

    AddLabel(this, "Label1", QStringLiteral("Enter the Sample Rate for the new WAV file: "),
             {24, 24, 261, 16}, 13);
    entry_ = new QLineEdit(this);
    entry_->setObjectName(QStringLiteral("MaskEdit1"));
    entry_->setFont(PixelFont(kTahoma, 13));
    entry_->setGeometry(112, 53, 55, 24);
    entry_->setInputMask(QStringLiteral("00000; "));  // five digits, blanks shown as spaces
    AddLabel(this, "Label2", QStringLiteral("Hz"), {173, 56, 14, 16}, 13);
    AddLabel(this, "Label3", QStringLiteral("(Values from 10000 to 99999 only)"),
             {62, 83, 166, 13}, 11);

    auto* cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                   QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(46, 128, 75, 25);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                               QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setGeometry(173, 128, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });

    setTabOrder(entry_, ok);
    setTabOrder(ok, cancel);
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
    if (!AcceptSampleRateEntry(ui_, entry_->text().toStdString(), rate)) {
        entry_->setFocus();
        return;
    }
    sampleRate_ = rate;
    accept();
}

}  // namespace brevik
