/*
 * Builds the modal dialog that shows a KitTable's slot-to-instrument mapping and lets each row's
 * instrument be changed. The constructor makes one table row per entry of table.rows, with
 * read-only text cells and a combo box listing "(none)" and then each of the kit's instruments.
 * Changing a combo rewrites that row's text cells from a copy of the row and of the table's file
 * list. The combos are kept in choices_ in row order, so Rows reads the choices back by row. Run
 * builds the dialog, shows it modally and returns the rows only when it is accepted.
 */
#include "gui/kit_import_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/eprom/slot_table.h"

namespace brevik {

namespace {

// Column indexes in header order; kColumns is their count, used for the table's column count and
// for the width sum below.
enum Column { kSlot, kInstrument, kFile, kLayer, kBasis, kKept, kGain, kColumns };

// Joins the items with the separator between them, e.g. {"a", "b"} with "; " gives "a; b".
QString Joined(const std::vector<std::string>& items, const char* separator) {
    QStringList list;
    for (const std::string& item : items) list << QString::fromStdString(item);
    return list.join(QString::fromLatin1(separator));
}

// Labels go into the layout in call order, wrap, and can be selected with the mouse but not
// edited.
QLabel* AddWrappedLabel(QWidget* parent, QVBoxLayout* layout, const char* name,
                        const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    return label;
}

// With only ItemIsEnabled the cell can be neither selected nor edited, so its text changes only
// when the combo's handler rewrites it.
QTableWidgetItem* Cell(const std::string& text) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

}  // namespace

TfrmImportKit::TfrmImportKit(const KitTable& table, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmImportKit"));
    setWindowTitle(QStringLiteral("Import Kit: ") + QString::fromStdString(table.kitName));
    auto* layout = new QVBoxLayout(this);
    AddWrappedLabel(this, layout, "lblIntro",
                    QStringLiteral("Each slot below takes the sound shown. Pick another of the "
                                   "kit's instruments for a slot, or (none) to leave it empty; "
                                   "a changed kit is balanced again when it is written."));

    // Widget row i, table.rows[i] and choices_[i] stay the same row throughout.
    table_ = new QTableWidget(static_cast<int>(table.rows.size()), kColumns, this);
    table_->setObjectName(QStringLiteral("tblMapping"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Slot"), QStringLiteral("Instrument"),
                                       QStringLiteral("File"), QStringLiteral("Layer"),
                                       QStringLiteral("By"), QStringLiteral("Kept of length (ms)"),
                                       QStringLiteral("Gain")});
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideMiddle);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const KitTableRow& row = table.rows[r];
        const int i = static_cast<int>(r);
        const SoundSlot& slot = SlotTable[static_cast<std::size_t>(row.slot)];
        auto* key = Cell(std::string(slot.Key));
        key->setToolTip(
            QString::fromLatin1(slot.Caption.data(), static_cast<int>(slot.Caption.size())));
        table_->setItem(i, kSlot, key);
        auto* combo = new QComboBox(table_);
        combo->setObjectName(QStringLiteral("cmbInstrument") + QString::number(i));
        // Item data is -1 for "(none)" and k for instrument k, so a combo index is always the
        // instrument plus one.
        combo->addItem(QStringLiteral("(none)"), -1);
        for (std::size_t k = 0; k < table.instruments.size(); ++k) {
            combo->addItem(QString::fromStdString(table.instruments[k]), static_cast<int>(k));
        }
        // Set before the handler is connected, so the first selection does not fire it; a
        // row.instrument of -1 selects "(none)". The text cells are filled from the row further
        // down.
        combo->setCurrentIndex(row.instrument + 1);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // A row changed shows the sound it will take; its figures come when it is written.
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, i, row, files = table.files](int index) {
                    // Undoes the "(none)" offset. Picking the row's own instrument again brings
                    // back its own figures; e.g. for a row first on instrument 2, index 1 gives k
                    // = 0, files[0], basis "you" and "-" elsewhere, while index 0 gives k = -1, an
                    // empty file and "-".
                    const int k = index - 1;
                    const bool kept = k == row.instrument;
                    // A k outside the file list gives an empty file name rather than reading past
                    // its end.
                    const std::string file = kept ? row.file
                                             : k >= 0 && static_cast<std::size_t>(k) < files.size()
                                                 ? files[static_cast<std::size_t>(k)]
                                                 : "";
                    table_->item(i, kFile)->setText(QString::fromStdString(file));
                    table_->item(i, kFile)->setToolTip(QString::fromStdString(file));
                    table_->item(i, kLayer)->setText(
                        QString::fromStdString(kept ? (row.layer.empty() ? "-" : row.layer) : "-"));
                    table_->item(i, kBasis)->setText(QString::fromStdString(kept     ? row.basis
                                                                            : k >= 0 ? "you"
                                                                                     : "-"));
                    table_->item(i, kKept)->setText(QString::fromStdString(kept ? row.kept : "-"));
                    table_->item(i, kGain)->setText(QString::fromStdString(kept ? row.gain : "-"));
                });
        table_->setCellWidget(i, kInstrument, combo);
        // One combo per row, pushed in row order, which Rows relies on.
        choices_.push_back(combo);
        auto* file = Cell(row.file);
        file->setToolTip(QString::fromStdString(row.file));
        table_->setItem(i, kFile, file);
        table_->setItem(i, kLayer, Cell(row.layer.empty() ? "-" : row.layer));
        table_->setItem(i, kBasis, Cell(row.basis));
        auto* kept = Cell(row.kept);
        kept->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(i, kKept, kept);
        auto* gain = Cell(row.gain);
        gain->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(i, kGain, gain);
    }
    // Columns are measured to their contents first; those widths feed the window width computed
    // below.
    table_->resizeColumnsToContents();
    table_->resizeRowsToContents();
    QHeaderView* header = table_->horizontalHeader();
    // The file takes what width is left, shortened in its middle, so that the table never
    // needs scrolling sideways.
    header->setSectionResizeMode(kFile, QHeaderView::Stretch);
    // The stretched file column takes up any extra width, so no sideways scroll bar is shown.
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(table_, 1);

    AddWrappedLabel(
        this, layout, "lblLeftOut",
        QStringLiteral("Left out: ") +
            (table.leftOut.empty() ? QStringLiteral("none") : Joined(table.leftOut, "; ")));
    AddWrappedLabel(
        this, layout, "lblEmptySlots",
        QStringLiteral("Empty slots: ") +
            (table.emptySlots.empty() ? QStringLiteral("none") : Joined(table.emptySlots, " ")));
    // The balance and notes lines appear only when there is text; the left-out and empty-slot
    // lines always do, reading "none" when empty.
    if (!table.balance.empty()) {
        AddWrappedLabel(this, layout, "lblBalance", QString::fromStdString(table.balance));
    }
    if (!table.notes.empty()) {
        AddWrappedLabel(this, layout, "lblNotes",
                        QStringLiteral("Passed over: ") + Joined(table.notes, "; "));
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    // Only the OK text changes; pressing it still just accepts the dialog.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Choose Folder and Write..."));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // As wide as the columns want, within the screen; as tall as the rows, within it too.
    int width = table_->frameWidth() * 2;
    // The table's full width: every column plus the frame on both sides.
    for (int c = 0; c < kColumns; ++c) width += table_->columnWidth(c);
    // The table's full height: the header, both frame edges and every row.
    int height = table_->horizontalHeader()->height() + table_->frameWidth() * 2;
    for (int r = 0; r < table_->rowCount(); ++r) height += table_->rowHeight(r);
    // The screen of the parent, or the primary screen when there is no parent or it has none.
    const QRect screen =
        (parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())
            ->availableGeometry();
    // A long kit scrolls instead: e.g. rows of 900 pixels on a 1000-pixel screen give a minimum
    // height of 500.
    table_->setMinimumHeight(std::min(height, screen.height() / 2));
    // Width is the table plus a 40-pixel margin, at most the screen less 40. Height is the size
    // hint plus the part of the table's full height beyond its minimum, at most the screen less
    // 60; e.g. 900 against 500 adds 400.
    resize(std::min(width + 40, screen.width() - 40),
           std::min(sizeHint().height() + height - table_->minimumHeight(), screen.height() - 60));
}

// One entry per row, read from each combo's item data: -1 for "(none)", otherwise an index into
// the table's instruments.
std::vector<int> TfrmImportKit::Rows() const {
    std::vector<int> rows;
    for (const QComboBox* combo : choices_) rows.push_back(combo->currentData().toInt());
    return rows;
}

// The dialog lives only for this call; anything but Accepted, the close button included, gives
// nullopt.
std::optional<std::vector<int>> TfrmImportKit::Run(const KitTable& table, QWidget* parent) {
    TfrmImportKit dialog(table, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Rows();
}

}  // namespace brevik
