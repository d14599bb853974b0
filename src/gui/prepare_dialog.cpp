#include "gui/prepare_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "core/audio/wav_header.h"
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
    AddLabel(this, QStringLiteral("lblPitchTitle"), QStringLiteral("Pitch change"),
             {24, 122, 150, 16}, font13);
    pitch_ = new QDoubleSpinBox(this);
    pitch_->setObjectName(QStringLiteral("edPitch"));
    pitch_->setFont(font13);
    pitch_->setGeometry(178, 118, 68, 24);
    pitch_->setRange(-kMaxPitchSemitones, kMaxPitchSemitones);
    pitch_->setDecimals(1);
    pitch_->setSingleStep(0.5);
    pitch_->setAlignment(Qt::AlignRight);
    AddLabel(this, QStringLiteral("lblPitchUnit"), QStringLiteral("semitones"), {252, 122, 100, 16},
             font13);
    fit_ =
        AddCheckBox(this, "chkFit", QStringLiteral("Fit to the slot (cut with a short fade-out)"),
                    {24, 152, 344, 20});
    length_ = AddLabel(this, QStringLiteral("lblLength"), QString(), {24, 184, 344, 32}, font13);
    length_->setWordWrap(true);
    // The level only counts while normalising is on.
    connect(normalize_, &QCheckBox::toggled, peak_, &QWidget::setEnabled);
    // The length follows the pitch as it is typed or stepped, and the fit.
    connect(pitch_, &QDoubleSpinBox::valueChanged, this, [this] { ShowLength(); });
    connect(fit_, &QCheckBox::toggled, this, [this] { ShowLength(); });

    // OK and Cancel in the order of the user's platform, centred under the fields. Return is OK
    // and Esc is Cancel; Return on a button with the focus presses that button.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->setCenterButtons(true);
    buttons->setGeometry(24, 228, 344, std::max(25, buttons->sizeHint().height()));
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Tab goes through the fields as they read, then the buttons as they stand.
    setTabOrder(normalize_, peak_);
    setTabOrder(peak_, pitch_);
    setTabOrder(pitch_, fit_);
    setTabOrder(fit_, buttons);
}

std::optional<PrepareChoice> TfrmPrepareSound::Run(const std::string& sourcePath, int slot) {
    const QString path = QString::fromStdString(sourcePath);
    const QString name = QFileInfo(path).fileName();
    // A long name keeps its start and its extension; the whole path is in the hint.
    source_->setText(source_->fontMetrics().elidedText(name, Qt::ElideMiddle, source_->width()));
    source_->setToolTip(path);
    slotSeconds_ = 0;
    if (slot >= 0 && slot < SlotCount) {
        const SoundSlot& s = SlotTable[slot];
        slot_->setText(Q(s.Caption) + QStringLiteral("  ") + Q(s.CapacityLabel));
        slotSeconds_ = s.CapacityBytes / 2.0 / kSlotSampleRate;
    } else {
        slot_->clear();
    }
    sourceSeconds_ = SoundSeconds(sourcePath);
    if (exec() != QDialog::Accepted) return std::nullopt;
    return choice_;
}

// Each showing starts from the choice last confirmed; what was changed before a Cancel is gone.
// The pitch starts at 0: it was right for one sound (a kick tuned down), not for the next.
void TfrmPrepareSound::showEvent(QShowEvent* event) {
    normalize_->setChecked(choice_.normalize);
    peak_->setValue(choice_.normalizeDbfs);
    peak_->setEnabled(choice_.normalize);
    fit_->setChecked(choice_.fitToSlot);
    pitch_->setValue(0);
    ShowLength();
    normalize_->setFocus();
    QDialog::showEvent(event);
}

void TfrmPrepareSound::btnOKClick() {
    peak_->interpretText();  // a level typed but not yet taken counts
    choice_.normalize = normalize_->isChecked();
    choice_.normalizeDbfs = peak_->value();
    choice_.fitToSlot = fit_->isChecked();
    pitch_->interpretText();
    choice_.pitchSemitones = pitch_->value();
    accept();
}

void TfrmPrepareSound::ShowLength() {
    auto seconds = [](double s) { return QString::number(s, 'f', 2) + QStringLiteral(" s"); };
    const double factor = PitchFactor(pitch_->value());
    if (!sourceSeconds_) {
        length_->setText(QStringLiteral("Length: ") + QString::number(1 / factor, 'f', 2) +
                         QStringLiteral(" times the sound's"));
        return;
    }
    const double pitched = *sourceSeconds_ / factor;
    QString text = QStringLiteral("Length: ") + seconds(*sourceSeconds_) +
                   QStringLiteral(", prepared ") + seconds(pitched);
    if (fit_->isChecked() && slotSeconds_ > 0 && pitched > slotSeconds_) {
        text += QStringLiteral(", cut to ") + seconds(slotSeconds_);
    }
    length_->setText(text);
}

}  // namespace brevik
