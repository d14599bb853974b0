/*
 * Builds the Vastbank dialog at fixed pixel positions: a read-only note, four bank rows and a
 * Close and a Create button, each button handing its work to a bank command run through RunCommand
 * on the shared AppState. The constructor makes the buttons and the note first, then chains the
 * tab order through each row, with AddBankRow returning the Browse button that the next row
 * continues from. The edit boxes are kept in edits_, so BankText and SetBankText can reach a
 * bank's path by its 1-based number.
 */
#include "gui/vastbank_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <array>

#include "commands/image_commands.h"
#include "gui/look.h"
#include "gui/widgets.h"

namespace brevik {

namespace {

// Each bank's row: lefts and tops of its label, edit box, Browse button and " X ".
struct BankRow {
    QPoint label, edit, browse, remove;
};
// Indexed by bank - 1; the fourth row's label and " X " sit a pixel or so off from the rows above.
const std::array<BankRow, TVastbankForm::kBanks> kBankRows = {{
    {{72, 115}, {127, 112}, {634, 110}, {687, 113}},
    {{72, 155}, {127, 152}, {634, 150}, {687, 153}},
    {{72, 195}, {127, 192}, {634, 190}, {687, 193}},
    {{74, 235}, {127, 232}, {634, 230}, {688, 233}},
}};

const char* const kMemoText =
    "After creating one to four 27C400 BIN files (R100 voice sets), they can be combined into "
    "one large 27C160 \n"
    "\"Vastbank\". This \"Vastbank\" BIN file can be burned into a 42-pin 27C160 EPROM for the "
    "\"Vastbank\" \n"
    "version of the Talvero R100 ROM Expander/Switcher board. You can duplicate one or more banks "
    "to fill all four.";

// The note over the bank rows: three lines on money green, read-only.
QPlainTextEdit* AddMemo(QWidget* dialog) {
    auto* memo = new QPlainTextEdit(dialog);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setGeometry(65, 24, 640, 57);
    memo->setReadOnly(true);
    memo->setFont(PixelFont(kTahoma, 13));
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setPlainText(QString::fromUtf8(kMemoText));
    // Each of the three lines stays one line.
    const int margin = static_cast<int>(memo->document()->documentMargin());
    // 640 is the box's width from setGeometry; the frame and the document margin come off both
    // sides, plus two more pixels, to leave the width the text itself can use.
    FitTextWidth(memo, memo->toPlainText(), 640 - 2 * memo->frameWidth() - 2 * margin - 2);
    QPalette memoPalette = memo->palette();
    memoPalette.setColor(QPalette::Base, kMoneyGreen);
    memoPalette.setColor(QPalette::Text, Qt::black);
    memo->setPalette(memoPalette);
    return memo;
}

}  // namespace

TVastbankForm::TVastbankForm(AppState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("VastbankForm"));
    setWindowTitle(QStringLiteral("Create \"Vastbank\" BIN File"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(PixelFont(kTahoma, 11));
    Fill(this, kSilver);

    // Close rejects the dialog through AddDialogButtons; Create is left to the connection below,
    // and it runs CreateVastbank without closing the dialog.
    const DialogButtons buttons =
        AddDialogButtons(this, {254, 280, 75, 25}, {437, 280, 80, 25}, QStringLiteral("Close"),
                         QStringLiteral("Create"), QStyle::SP_DialogSaveButton);
    QWidget* memo = AddMemo(this);

    setTabOrder(buttons.cancel, buttons.ok);
    setTabOrder(buttons.ok, memo);
    QWidget* previous = memo;
    // Bank numbers run from 1 to kBanks, which keeps kBankRows[bank - 1] and edits_[bank - 1]
    // inside their four entries.
    for (int bank = 1; bank <= kBanks; ++bank) previous = AddBankRow(state, bank, previous);
    connect(buttons.ok, &QPushButton::clicked, this,
            [&state] { RunCommand(state.ui, [&] { CreateVastbank(state); }); });
}

QWidget* TVastbankForm::AddBankRow(AppState& state, int bank, QWidget* previous) {
    const BankRow& row = kBankRows[bank - 1];
    QFont bold = font();
    bold.setBold(true);
    auto* label = new QLabel(QStringLiteral("Bank %1 : ").arg(bank), this);
    label->setObjectName(QStringLiteral("lblBank%1").arg(bank));
    label->setTextFormat(Qt::PlainText);
    label->setFont(bold);
    label->setGeometry(QRect(row.label, QSize(47, 13)));
    Fill(label, kGrey);
    SetTextColour(label, Qt::black);

    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("edBank%1").arg(bank));
    edit->setGeometry(QRect(row.edit, QSize(500, 21)));
    // Until this line has run for a bank, its entry in edits_ is nullptr.
    edits_[bank - 1] = edit;

    auto* browse = new QPushButton(QStringLiteral("Browse"), this);
    browse->setObjectName(QStringLiteral("btnBrowseBank%1").arg(bank));
    browse->setGeometry(QRect(row.browse, QSize(48, 25)));

    auto* remove = new ClickLabel(QStringLiteral(" X "), this);
    remove->setObjectName(QStringLiteral("lblRemoveBank%1").arg(bank));
    remove->setGeometry(QRect(row.remove, QSize(17, 16)));
    ApplyRemoveLabelLook(remove);

    // Tab goes previous, edit, then Browse; the " X " label is not put in the chain.
    setTabOrder(previous, edit);
    setTabOrder(edit, browse);

    connect(browse, &QPushButton::clicked, this,
            [&state, bank] { RunCommand(state.ui, [&] { BrowseBank(state, bank); }); });
    connect(remove, &ClickLabel::clicked, this,
            [&state, bank] { RunCommand(state.ui, [&] { RemoveBank(state, bank); }); });
    return browse;
}

std::string TVastbankForm::BankText(int bank) const {
    // at() throws std::out_of_range for a bank outside 1..4; for example, bank 4 reads edits_[3].
    return edits_.at(bank - 1)->text().toStdString();
}

void TVastbankForm::SetBankText(int bank, const std::string& text) {
    edits_.at(bank - 1)->setText(QString::fromStdString(text));
}

}  // namespace brevik
