/*
 * Tests for TfrmImportKit, the dialog that shows a kit's instrument-to-slot table before import.
 * DozenKit builds a table of twelve instruments with eleven rows, one per slot key. The dialog
 * lays out one grid row per table row, with a combo box per row offering (none) plus every
 * instrument. Rows() reports each row's chosen instrument index, and -1 stands for (none). Run
 * shows the dialog modally and returns that list on OK or std::nullopt on Cancel.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "core/eprom/slot_table.h"
#include "gui/kit_import_dialog.h"
#include "gui/widget_test.h"

namespace brevik::test {
namespace {

// A kit of a dozen instruments, one row each but the last, which is left out.
KitTable DozenKit() {
    KitTable table;
    table.kitName = "Studio Dozen";
    const char* names[] = {"Kick Hard", "Kick Soft",  "Snare Center",  "Snare Rim",
                           "Floor Tom", "Rack Tom",   "Hi-Hat Closed", "Hi-Hat Open",
                           "Ride Bell", "Crash Left", "Cowbell",       "Vibraslap"};
    // There are eleven keys for twelve names, so Vibraslap gets no row and appears only in
    // leftOut.
    const char* keys[] = {"BD1",  "BD2",  "SD1",  "SD2",  "TomL", "TomM",
                          "HHCL", "HHOP", "Rid1", "Crs1", "Cowb"};
    for (const char* name : names) {
        table.instruments.emplace_back(name);
        table.files.push_back("samples/" + std::string(name) + " velocity layer final mix.flac");
    }
    // Row i maps instrument i. Rows 0, 3, 6 and 9 get layer text, and the other rows leave it
    // empty.
    for (int i = 0; i < 11; ++i) {
        table.rows.push_back({FindSlot(keys[i]), i,
                              "samples/" + table.instruments[static_cast<std::size_t>(i)] +
                                  " velocity layer final mix.flac",
                              i % 3 == 0 ? "3 of 3, velocity 96-127" : "", "note 36", "180 of 240",
                              "+3.5 dB"});
    }
    table.leftOut = {"Vibraslap: no slot of its kind is free"};
    table.emptySlots = {"BD3",  "SD3",  "TomH", "Clps", "Shak", "Agog", "Cong",
                        "Tamb", "Timb", "Rid2", "Clvs", "Crs2", "Chna"};
    table.balance = "Balanced to -16.0 LUFS: 11 of 11 sounds reached it, spanning 0.2 LU.";
    return table;
}

// Takes a const QWidget* so the same lookup serves both a dialog on the stack and the modal passed
// to a WhenModalOpens callback.
QComboBox* Combo(const QWidget* dialog, int row) {
    return Find<QComboBox>(dialog, QStringLiteral("cmbInstrument") + QString::number(row));
}

TEST(KitImportDialog, ShowsTheTableWithAChoiceOfInstrumentPerRowAndTheLists) {
    const KitTable table = DozenKit();
    TfrmImportKit dialog(table);
    dialog.show();
    auto* grid = Find<QTableWidget>(&dialog, QStringLiteral("tblMapping"));
    ASSERT_EQ(grid->rowCount(), 11);
    ASSERT_EQ(grid->columnCount(), 7);
    // Rows follow the keys array, so row 2 is SD1.
    EXPECT_EQ(grid->item(2, 0)->text(), QStringLiteral("SD1"));
    EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("3 of 3, velocity 96-127"));
    // An empty layer text is shown as "-"; row 1 has none because 1 % 3 is not 0.
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("-"));
    EXPECT_EQ(grid->item(1, 6)->text(), QStringLiteral("+3.5 dB"));
    // (none) first, then every instrument of the kit; each row starts at its own.
    for (int r = 0; r < 11; ++r) {
        QComboBox* combo = Combo(&dialog, r);
        // There are 13 entries: (none), then the 12 instruments. A combo index is therefore the
        // instrument index plus one, so index 12 is Vibraslap.
        ASSERT_EQ(combo->count(), 13);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("(none)"));
        EXPECT_EQ(combo->currentText().toStdString(),
                  table.instruments[static_cast<std::size_t>(r)]);
    }
    EXPECT_EQ(Find<QLabel>(&dialog, QStringLiteral("lblLeftOut"))->text(),
              QStringLiteral("Left out: Vibraslap: no slot of its kind is free"));
    EXPECT_TRUE(Find<QLabel>(&dialog, QStringLiteral("lblEmptySlots"))
                    ->text()
                    .startsWith(QStringLiteral("Empty slots: BD3 SD3 TomH")));
    // Every column in view: the file's gives way, nothing scrolls sideways.
    EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width());
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // With nothing changed, row r answers its own instrument r.
    EXPECT_EQ(dialog.Rows(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // A row changed shows the sound it will take and no figures until written; changed back,
    // its own again.
    Combo(&dialog, 10)->setCurrentIndex(12);
    // Picking index 12 (Vibraslap) on row 10 shows that instrument's file. The row shows "you" in
    // column 4 and "-" as its gain until the import is written.
    EXPECT_EQ(grid->item(10, 2)->text(),
              QStringLiteral("samples/Vibraslap velocity layer final mix.flac"));
    EXPECT_EQ(grid->item(10, 4)->text(), QStringLiteral("you"));
    EXPECT_EQ(grid->item(10, 6)->text(), QStringLiteral("-"));
    // Index 0 is (none), so row 0 shows no file.
    Combo(&dialog, 0)->setCurrentIndex(0);
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral(""));
    // Index 11 is Cowbell, row 10's own instrument, and its original figures come back.
    Combo(&dialog, 10)->setCurrentIndex(11);
    EXPECT_EQ(grid->item(10, 4)->text(), QStringLiteral("note 36"));
    EXPECT_EQ(grid->item(10, 6)->text(), QStringLiteral("+3.5 dB"));
}

TEST(KitImportDialog, OkAnswersTheRowsAsChangedAndCancelNothing) {
    const KitTable table = DozenKit();
    // The callback is registered first because Run blocks while the dialog is open. Row 0 set to
    // (none) answers -1, and row 10 set to index 12 answers instrument 11.
    WhenModalOpens([](QWidget* modal) {
        Combo(modal, 0)->setCurrentIndex(0);    // BD1: (none)
        Combo(modal, 10)->setCurrentIndex(12);  // Cowb: the vibraslap
        Find<QDialogButtonBox>(modal, QStringLiteral("buttons"))
            ->button(QDialogButtonBox::Ok)
            ->click();
    });
    EXPECT_EQ(TfrmImportKit::Run(table, nullptr),
              (std::vector<int>{-1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}));

    WhenModalOpens([](QWidget* modal) {
        Combo(modal, 0)->setCurrentIndex(0);
        Find<QDialogButtonBox>(modal, QStringLiteral("buttons"))
            ->button(QDialogButtonBox::Cancel)
            ->click();
    });
    // Cancel answers nothing even though row 0 was changed before the click.
    EXPECT_EQ(TfrmImportKit::Run(table, nullptr), std::nullopt);
}

}  // namespace
}  // namespace brevik::test
