#pragma once

#include <QDialog>

#include <optional>
#include <vector>

#include "commands/ui.h"

class QComboBox;
class QTableWidget;

namespace brevik {

// The mapping table of Tools > Import Kit: each slot a kit fills with its instrument, file,
// layer, how it was chosen, how much of the sound the slot keeps and the gain balancing gives
// it; then what was left out and the slots left empty. A combo box per row picks another of
// the kit's instruments, or none, for that slot.
class TfrmImportKit : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmImportKit(const KitTable& table, QWidget* parent = nullptr);

    // The instrument of each row as chosen now: an index into the table's instruments, or -1.
    std::vector<int> Rows() const;

    // Shows the dialog modally: the rows on OK, nullopt on Cancel.
    static std::optional<std::vector<int>> Run(const KitTable& table, QWidget* parent);

  private:
    QTableWidget* table_ = nullptr;
    std::vector<QComboBox*> choices_;
};

}  // namespace brevik
