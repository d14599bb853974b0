/*
 * Widget tests for the Vastbank dialog, which is reached through the main window TForm1 that owns
 * it. The fixture builds the window over a temporary documents folder and borrows the dialog from
 * VastbankForm. A ScriptedUi stands in for file dialogs, messages and the modal showing: tests
 * script the calls expected, in order, and teardown checks that all were consumed. Tests cover the
 * dialog's look and layout, the read-only memo, Tab order, Browse and Remove for each bank,
 * refusal of a wrongly sized image, and Esc and Enter. The last test runs the menu command through
 * to the joined output file.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <memory>

#include "gui/main_window.h"
#include "gui/vastbank_dialog.h"
#include "gui/widget_test.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace brevik::test {
namespace {

// For example, bank 3 gives "bank3.bin".
std::string ImageName(int bank) {
    return QStringLiteral("bank%1.bin").arg(bank).toStdString();
}

class VastbankDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<TForm1>(ui, documents.path(), "/");
        // A borrowed pointer: window is declared after documents and ui, so it is destroyed before
        // them and the dialog never outlives the Ui it was built on.
        dialog = &window->VastbankForm();
        window->show();
    }
    void TearDown() override { ui.ExpectScriptUsedUp(); }

    template <typename T = QWidget>
    T* Control(const QString& name) {
        return Find<T>(dialog, name);
    }
    QLineEdit* Bank(int n) { return Control<QLineEdit>(QStringLiteral("edBank%1").arg(n)); }
    void Click(const QString& name) { QTest::mouseClick(Control(name), Qt::LeftButton); }
    // Opens the dialog as the menu does (the scripted Ui does not block), for keys to reach it.
    void Open() {
        // open() returns at once instead of blocking, so the test can go on sending keys;
        // processEvents lets the showing take effect first.
        dialog->open();
        QCoreApplication::processEvents();
    }

    TempDir documents;
    ScriptedUi ui;
    std::unique_ptr<TForm1> window;
    TVastbankForm* dialog = nullptr;  // owned by the window
};

TEST_F(VastbankDialogTest, FormLookAndBorder) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Create \"Vastbank\" BIN File");
    EXPECT_EQ(dialog->size(), QSize(768, 334));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_EQ(dialog->parentWidget(), window.get());
    const QImage image = dialog->grab().toImage();
    // Samples a corner away from every control to check the grey 192 background.
    EXPECT_EQ(image.pixelColor(5, 5).rgb(), QColor(192, 192, 192).rgb());
}

TEST_F(VastbankDialogTest, ControlsSitWhereTheLayoutPutsThem) {
    struct Case {
        const char* name;
        QRect geometry;
        const char* text;
    } cases[] = {
        {"Memo1", {65, 24, 640, 57}, nullptr},
        {"lblBank1", {72, 115, 47, 13}, "Bank 1 : "},
        {"lblBank2", {72, 155, 47, 13}, "Bank 2 : "},
        {"lblBank3", {72, 195, 47, 13}, "Bank 3 : "},
        {"lblBank4", {74, 235, 47, 13}, "Bank 4 : "},
        {"edBank1", {127, 112, 500, 21}, ""},
        {"edBank4", {127, 232, 500, 21}, ""},
        {"btnBrowseBank1", {634, 110, 48, 25}, "Browse"},
        {"btnBrowseBank3", {634, 190, 48, 25}, "Browse"},
        {"lblRemoveBank1", {687, 113, 17, 16}, " X "},
        {"lblRemoveBank2", {687, 153, 17, 16}, " X "},
        {"lblRemoveBank4", {688, 233, 17, 16}, " X "},
        {"btnCancel", {254, 280, 75, 25}, "Close"},
        {"btnOK", {437, 280, 80, 25}, "Create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = Control(c.name);
        EXPECT_EQ(w->geometry(), c.geometry);
        // Controls listed with no text, such as the memo, are checked for geometry only.
        if (!c.text) continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->width());
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w)) text = edit->text();
        if (auto* button = qobject_cast<QPushButton*>(w)) text = button->text();
        EXPECT_EQ(text.toStdString(), c.text);
    }
    EXPECT_EQ(Control("lblRemoveBank3")->toolTip().toStdString(), "Remove");
    EXPECT_TRUE(QFontInfo(Control("lblBank2")->font()).bold());
    EXPECT_TRUE(Control<QPushButton>("btnOK")->isDefault());
}

// Three lines as written, each shown on one line of the memo, nothing to scroll to.
TEST_F(VastbankDialogTest, MemoHoldsItsThreeLinesReadOnly) {
    Open();
    auto* memo = Control<QPlainTextEdit>("Memo1");
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(QFontInfo(memo->font()).pixelSize(), 13);
    EXPECT_EQ(memo->toPlainText().toStdString(),
              "After creating one to four 27C400 BIN files (R100 voice sets), they can be "
              "combined into one large 27C160 \n"
              "\"Vastbank\". This \"Vastbank\" BIN file can be burned into a 42-pin 27C160 EPROM "
              "for the \"Vastbank\" \n"
              "version of the Talvero R100 ROM Expander/Switcher board. You can duplicate one or "
              "more banks to fill all four.");
    const QTextDocument* document = memo->document();
    // The two embedded newlines give three blocks; each must lay out on one line, and the height
    // check below means no scrollbar is needed.
    ASSERT_EQ(document->blockCount(), 3);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        SCOPED_TRACE(block.blockNumber());
        EXPECT_EQ(block.layout()->lineCount(), 1);
    }
    EXPECT_LE(document->size().height(), memo->viewport()->height());
    EXPECT_EQ(memo->palette().color(QPalette::Base).rgb(), QColor(192, 220, 192).rgb());
}

TEST_F(VastbankDialogTest, TabOrderRunsFromCloseThroughTheBanks) {
    const char* expected[] = {"btnCancel",      "btnOK",   "Memo1",          "edBank1",
                              "btnBrowseBank1", "edBank2", "btnBrowseBank2", "edBank3",
                              "btnBrowseBank3", "edBank4", "btnBrowseBank4", "btnCancel"};
    // The walk starts and ends at btnCancel, so it also proves the chain wraps round.
    QWidget* w = Control("btnCancel");
    for (const char* name : expected) {
        EXPECT_EQ(w->objectName().toStdString(), name);
        // The next control that Tab stops at.
        do {
            w = w->nextInFocusChain();
        } while (!(w->focusPolicy() & Qt::TabFocus) || w->parentWidget() != dialog);
    }
}

TEST_F(VastbankDialogTest, BrowseAndRemoveActOnTheirOwnBank) {
    TempDir images;
    for (int bank = 1; bank <= 4; ++bank) {
        SCOPED_TRACE(bank);
        const std::string image = images / ImageName(bank);
        WriteBytes(image, PatternImage(static_cast<std::uint8_t>(bank)));
        // One file dialog is scripted per bank; checking the script right after the click proves
        // Browse asked exactly once.
        ui.Script({Expect::FileDialog{FileDialog::Open27C400BinFile, image}});
        Click(QStringLiteral("btnBrowseBank%1").arg(bank));
        ui.ExpectScriptUsedUp();
        EXPECT_EQ(ui.fileDialogs.back().title, "Choose 27C400 BIN File to add to 27C160 bank");
        // Only the browsed bank gets the path; the earlier banks are empty again because each
        // iteration ends with Remove.
        for (int other = 1; other <= 4; ++other) {
            EXPECT_EQ(Bank(other)->text().toStdString(), other == bank ? image : "") << other;
        }
        Click(QStringLiteral("lblRemoveBank%1").arg(bank));
        EXPECT_TRUE(Bank(bank)->text().isEmpty());
    }
}

TEST_F(VastbankDialogTest, BrowseRefusesAFileOfTheWrongLength) {
    TempDir images;
    // 524287 bytes is one short of the 524288 required.
    WriteBytes(images / "short.bin", PatternImage(1, 524287));
    // The earlier path must survive the refusal untouched.
    Bank(2)->setText("/images/kept.bin");
    ui.Script(
        {Expect::FileDialog{FileDialog::Open27C400BinFile, images / "short.bin"},
         Expect::Message{"ERROR: File length should be 512k (524,288 bytes).", "BIN File Load"}});
    Click("btnBrowseBank2");
    EXPECT_EQ(Bank(2)->text().toStdString(), "/images/kept.bin");
}

TEST_F(VastbankDialogTest, EscClosesAndTheBanksStay) {
    Open();
    Bank(1)->setText("/images/a.bin");
    // An empty script means Esc must raise no message or dialog at all.
    ui.Script({});  // nothing said
    QTest::keyClick(Bank(1), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    Open();
    // Reopening shows the same text, so closing does not clear the banks.
    EXPECT_EQ(Bank(1)->text().toStdString(), "/images/a.bin");
}

TEST_F(VastbankDialogTest, EnterInABankBoxPressesCreate) {
    Open();
    Bank(1)->setText("/images/a.bin");
    Bank(1)->setFocus();
    // Return in a line edit presses the default Create button; with only one bank filled, Create
    // refuses and the dialog stays open.
    ui.Script({Expect::Message{
        "ERROR: All four 27C400 BIN files must be specified. Duplicates are OK.", "Brevik"}});
    QTest::keyClick(Bank(1), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
}

// The whole command from the menu: the scripted Ui stands for the modal showing, the banks
// are the dialog's own boxes, and the output folder goes to the window's status bar.
TEST_F(VastbankDialogTest, MenuCommandJoinsTheFourBanksOfTheDialog) {
    TempDir images;
    for (int bank = 1; bank <= 4; ++bank) {
        WriteBytes(images / ImageName(bank), PatternImage(static_cast<std::uint8_t>(bank)));
    }
    TempDir output;
    const std::string target = output / "MyR100Vastbank.BIN";
    // The Vastbank expectation runs this lambda in place of the modal showing. The save dialog,
    // the completion message and the close must then follow in that order.
    ui.Script({Expect::Vastbank{[&] {
                   for (int bank = 1; bank <= 4; ++bank) {
                       Bank(bank)->setText(QString::fromStdString(images / ImageName(bank)));
                   }
                   Click("btnOK");
               }},
               Expect::FileDialog{FileDialog::Save27C160BinFile, target},
               Expect::Message{"Create Vastbank BIN File - Completed!", "Brevik"},
               Expect::CloseVastbank{}});
    Find<QAction>(window.get(), "mnuCreateVastbankBinFile")->trigger();

    EXPECT_EQ(ui.fileDialogs.back().title, "Choose name for 27C160 \"Vastbank\" BIN file");
    // The output must be the four pattern images joined in bank order, 1 to 4.
    std::vector<std::uint8_t> expected;
    for (int bank = 1; bank <= 4; ++bank) {
        const auto part = PatternImage(static_cast<std::uint8_t>(bank));
        expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(ReadBytes(target), expected);
    EXPECT_EQ(Find<QLabel>(window.get(), "StatusBar1")->text().toStdString(),
              "Output Dir: " + output.path());
    // The command must leave no busy state still open once it is done.
    EXPECT_EQ(ui.busyNow, 0);
}

}  // namespace
}  // namespace brevik::test
