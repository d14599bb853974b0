#include "gui/prepare_dialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "core/eprom/slot_table.h"
#include "gui/look.h"
#include "gui/widgets.h"

namespace brevik {

namespace {

QCheckBox* AddCheckBox(QWidget* parent, const char* name, const QString& text,
                       const QRect& geometry) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(PixelFont(kTahoma, 13));
    box->setGeometry(geometry);
    // The box and the gap before the text take their share of the width.
    const int textWidth =
        geometry.width() - (box->sizeHint().width() - box->fontMetrics().horizontalAdvance(text));
    FitTextWidth(box, text, textWidth);
    return box;
}

}  // namespace

TfrmPrepareSound::TfrmPrepareSound(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmPrepareSound"));
    setWindowTitle(QStringLiteral("Prepare Sound for Slot"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(PixelFont(kTahoma, 11));
    const QFont font13 = PixelFont(kTahoma, 13);

    AddLabel(this, QStringLiteral("lblSourceTitle"), QStringLiteral("Sound file:"),
             {24, 20, 80, 16}, font13);
    source_ = AddLabel(this, QStringLiteral("lblSource"), QString(), {108, 20, 264, 16}, font13);
    AddLabel(this, QStringLiteral("lblSlotTitle"), QStringLiteral("Slot:"), {24, 44, 80, 16},
             font13);
    slot_ = AddLabel(this, QStringLiteral("lblSlot"), QString(), {108, 44, 264, 16}, font13);

    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("Rule1"));
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rule->setGeometry(24, 72, 344, 2);

    normalize_ =
        AddCheckBox(this, "chkNormalize", QStringLiteral("Normalise peak to"), {24, 88, 150, 20});
    peak_ = new QDoubleSpinBox(this);
    peak_->setObjectName(QStringLiteral("edPeak"));
    peak_->setFont(font13);
    peak_->setGeometry(178, 86, 68, 24);
    peak_->setRange(kLowestPeakDbfs, 0.0);
    peak_->setDecimals(1);
    peak_->setSingleStep(0.5);
    peak_->setAlignment(Qt::AlignRight);
    AddLabel(this, QStringLiteral("lblPeakUnit"), QStringLiteral("dBFS"), {252, 90, 40, 16},
             font13);
    fit_ =
        AddCheckBox(this, "chkFit", QStringLiteral("Fit to the slot (cut with a short fade-out)"),
                    {24, 120, 344, 20});
    // The level only counts while normalising is on.
    connect(normalize_, &QCheckBox::toggled, peak_, &QWidget::setEnabled);

    const DialogButtons buttons = AddDialogButtons(this, {100, 164, 75, 25}, {217, 164, 75, 25});
    connect(buttons.ok, &QPushButton::clicked, this, [this] { btnOKClick(); });

    setTabOrder(normalize_, peak_);
    setTabOrder(peak_, fit_);
    setTabOrder(fit_, buttons.ok);
    setTabOrder(buttons.ok, buttons.cancel);
}

std::optional<PrepareChoice> TfrmPrepareSound::Run(const std::string& sourcePath, int slot) {
    const QString path = QString::fromStdString(sourcePath);
    const QString name = QFileInfo(path).fileName();
    // A long name keeps its start and its extension; the whole path is in the hint.
    source_->setText(source_->fontMetrics().elidedText(name, Qt::ElideMiddle, source_->width()));
    source_->setToolTip(path);
    if (slot >= 0 && slot < SlotCount) {
        const SoundSlot& s = SlotTable[slot];
        slot_->setText(Q(s.Caption) + QStringLiteral("  ") + Q(s.CapacityLabel));
    } else {
        slot_->clear();
    }
    if (exec() != QDialog::Accepted) return std::nullopt;
    return choice_;
}

// Each showing starts from the choice last confirmed; what was changed before a Cancel is gone.
void TfrmPrepareSound::showEvent(QShowEvent* event) {
    normalize_->setChecked(choice_.normalize);
    peak_->setValue(choice_.normalizeDbfs);
    peak_->setEnabled(choice_.normalize);
    fit_->setChecked(choice_.fitToSlot);
    normalize_->setFocus();
    QDialog::showEvent(event);
}

void TfrmPrepareSound::btnOKClick() {
    peak_->interpretText();  // a level typed but not yet taken counts
    choice_.normalize = normalize_->isChecked();
    choice_.normalizeDbfs = peak_->value();
    choice_.fitToSlot = fit_->isChecked();
    accept();
}

}  // namespace brevik
