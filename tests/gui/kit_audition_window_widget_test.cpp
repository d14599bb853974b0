#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

#include "commands/project_commands.h"
#include "core/eprom/slot_table.h"
#include "gui/kit_audition_window.h"
#include "gui/look.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/widget_test.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace brevik::test {
namespace {

class KitAuditionWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<TForm1>(ui, documents.path(), program.path() + "/");
        window->show();
        Find<QAction>(window.get(), "mnuKitAudition")->trigger();
        QCoreApplication::processEvents();
        audition = Find<TfrmKitAudition>(window.get(), "KitAuditionWindow");
    }
    void TearDown() override { ui.ExpectScriptUsedUp(); }

    template <typename T = QWidget>
    T* Control(const QString& name) {
        return Find<T>(audition, name);
    }
    StepCell* Cell(std::string_view key, int step) {
        return Control<StepCell>(QStringLiteral("btnStep") + Q(key) + QStringLiteral("_") +
                                 QString::number(step));
    }
    // The row as the cells show it: x a hit, . a rest.
    std::string Shown(std::string_view key) {
        std::string row;
        for (int step = 1; audition->findChild<StepCell*>(
                 QStringLiteral("btnStep") + Q(key) + QStringLiteral("_") + QString::number(step));
             ++step) {
            row += Cell(key, step)->Hit() ? 'x' : '.';
        }
        return row;
    }

    // A short sound in the slot of `key`, as the main window's box holds it.
    void FillSlot(std::string_view key) {
        WavFixture fixture;
        fixture.samples.assign(400, 9000);
        const std::string path = documents / (std::string(key) + ".wav");
        WriteWav(path, fixture);
        window->SetSlotText(FindSlot(key), path);
    }
    // The control that has the keyboard focus, by name: a spin box's, not its line's.
    static std::string Focused() {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) return "";
        if (focus->objectName().isEmpty() && focus->parentWidget()) {
            focus = focus->parentWidget();
        }
        return focus->objectName().toStdString();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : audition, static_cast<Qt::Key>(key), modifiers);
    }
    void MakeActive() {
        audition->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(audition));
    }

    TempDir documents;
    TempDir program;
    ScriptedUi ui;
    std::unique_ptr<TForm1> window;
    TfrmKitAudition* audition = nullptr;
};

TEST_F(KitAuditionWindowTest, ShowsEverySlotInScreenOrderHoldingTheRockBeat) {
    EXPECT_TRUE(audition->isVisible());
    EXPECT_TRUE(audition->isWindow());
    EXPECT_EQ(audition->windowTitle().toStdString(), "Kit Audition");
    int above = -1;
    for (const SoundSlot& s : SlotTable) {
        SCOPED_TRACE(std::string(s.Key));
        auto* caption = Control<QLabel>(QStringLiteral("lblKitCaption") + Q(s.Key));
        EXPECT_EQ(caption->text(), Q(s.Caption));
        EXPECT_EQ(Control<QLabel>(QStringLiteral("lblKitKey") + Q(s.Key))->text(), Q(s.Key));
        for (QLabel* label : {caption, Control<QLabel>(QStringLiteral("lblKitKey") + Q(s.Key))}) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()) + label->indent(),
                      label->width());
        }
        const int y = caption->mapTo(audition, QPoint()).y();
        EXPECT_GT(y, above);
        above = y;
        EXPECT_EQ(Control(QStringLiteral("KitRow") + Q(s.Key))->palette().color(QPalette::Window),
                  PanelColour(s.Panel));
        EXPECT_EQ(Shown(s.Key).size(), 16u);
        // The whole grid is in sight: no cell lies outside the window.
        EXPECT_TRUE(audition->rect().contains(
            QRect(Cell(s.Key, 16)->mapTo(audition, QPoint()), Cell(s.Key, 16)->size())));
    }
    EXPECT_EQ(Shown("BD1"), "x.......x.x.....");
    EXPECT_EQ(Shown("SD1"), "....x.......x...");
    EXPECT_EQ(Shown("HHCL"), "x.x.x.x.x.x.x.x.");
    EXPECT_EQ(Control<QSpinBox>("edKitTempo")->value(), 120);
    EXPECT_EQ(Control<QSpinBox>("edKitBars")->value(), 2);
    EXPECT_EQ(Control<QComboBox>("cbKitSteps")->currentText(), "16");
    for (const char* name : {"btnKitPlay", "btnKitStop", "btnKitOpenPattern", "btnKitSavePattern",
                             "btnKitOpenMidi", "btnKitSaveMidi", "btnKitExportWav"}) {
        auto* button = Control<QPushButton>(name);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width()) << name;
    }

    // Shown again: the same window.
    Find<QAction>(window.get(), "mnuKitAudition")->trigger();
    EXPECT_EQ(window->findChildren<TfrmKitAudition*>().size(), 1);
}

TEST_F(KitAuditionWindowTest, ClicksTempoAndStepsChangeThePattern) {
    QTest::mouseClick(Cell("BD2", 3), Qt::LeftButton);
    QTest::mouseClick(Cell("BD1", 1), Qt::LeftButton);
    EXPECT_EQ(Shown("BD2"), "..x.............");
    EXPECT_EQ(Shown("BD1"), "........x.x.....");
    EXPECT_EQ(StepsText(window->State().kit.hits[FindSlot("BD2")]), "..x.............");

    Control<QSpinBox>("edKitTempo")->setValue(96);
    Control<QSpinBox>("edKitBars")->setValue(4);
    EXPECT_EQ(window->State().kit.tempo, 96);
    EXPECT_EQ(window->State().kit.bars, 4);

    // 32 steps: the beat goes on into the second bar, and the window widens to show it, as far
    // as the screen has room.
    const int narrow = audition->width();
    auto* steps = Control<QComboBox>("cbKitSteps");
    steps->setCurrentIndex(1);
    Q_EMIT steps->activated(1);
    EXPECT_EQ(Shown("BD2"), "..x...............x.............");
    const int room = audition->screen()->availableGeometry().width() - 40;
    EXPECT_TRUE(audition->width() > narrow || audition->width() >= room) << audition->width();
    EXPECT_TRUE(ui.messages.empty());
}

// The window offers no bar count and no length that Export WAV would refuse, and says why.
TEST_F(KitAuditionWindowTest, StepsAndBarsOfferOnlyWhatExportPlays) {
    auto* bars = Control<QSpinBox>("edKitBars");
    auto* steps = Control<QComboBox>("cbKitSteps");
    EXPECT_NE(bars->toolTip().indexOf(QStringLiteral("at most 1024 steps")), -1);
    EXPECT_EQ(bars->maximum(), 64);
    auto choose = [&](int length) {
        const int index = steps->findData(length);
        steps->setCurrentIndex(index);
        Q_EMIT steps->activated(index);
    };
    auto offered = [&](int length) {
        const auto* items = qobject_cast<QStandardItemModel*>(steps->model());
        return items->item(steps->findData(length))->isEnabled();
    };
    choose(64);
    EXPECT_EQ(bars->maximum(), 16);
    bars->setValue(64);
    EXPECT_EQ(bars->value(), 16);
    EXPECT_EQ(window->State().kit.bars, 16);
    EXPECT_TRUE(offered(16) && offered(32) && offered(64));

    choose(16);
    EXPECT_EQ(bars->maximum(), 64);
    bars->setValue(40);
    EXPECT_EQ(window->State().kit.bars, 40);
    EXPECT_TRUE(offered(16));
    EXPECT_FALSE(offered(32));
    EXPECT_FALSE(offered(64));
    choose(64);  // as a keyboard could still pick it
    EXPECT_EQ(window->State().kit.length, 16);
    EXPECT_EQ(window->State().kit.bars, 40);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(KitAuditionWindowTest, LoopsUntilStopAndEndsWhenClosed) {
    FillSlot("BD1");
    Control<QSpinBox>("edKitTempo")->setValue(300);  // a loop of 800 ms
    EXPECT_FALSE(Control<QPushButton>("btnKitStop")->isEnabled());
    QTest::mouseClick(Control<QPushButton>("btnKitPlay"), Qt::LeftButton);
    EXPECT_TRUE(audition->Playing());
    EXPECT_EQ(Control<QPushButton>("btnKitPlay")->text(), "Playing");
    ASSERT_EQ(ui.played.size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.played.size() == 2; }, 3000));
    QTest::mouseClick(Control<QPushButton>("btnKitStop"), Qt::LeftButton);
    EXPECT_FALSE(audition->Playing());
    EXPECT_EQ(Control<QPushButton>("btnKitPlay")->text(), "Play");
    EXPECT_EQ(ui.stops, 1);
    QTest::qWait(1000);
    EXPECT_EQ(ui.played.size(), 2u);

    QTest::mouseClick(Control<QPushButton>("btnKitPlay"), Qt::LeftButton);
    audition->close();
    EXPECT_FALSE(audition->Playing());
    EXPECT_EQ(ui.stops, 2);
    EXPECT_EQ(ui.played.size(), 3u);
}

TEST_F(KitAuditionWindowTest, AProjectOpenedInTheMainWindowShowsItsPattern) {
    WriteText(documents / "kit.ini", "[WAV_FILES]\n[PATTERN]\nSD2=x..x..x..x..\nTempo=75\n");
    ui.Script({Expect::FileDialog{FileDialog::OpenProject, documents / "kit.ini"}});
    Find<QAction>(window.get(), "mnuOpenProject")->trigger();
    EXPECT_EQ(Shown("SD2"), "x..x..x..x..");
    EXPECT_EQ(Shown("BD1"), "............");
    EXPECT_EQ(Control<QSpinBox>("edKitTempo")->value(), 75);
    // A length of its own stands beside the usual ones.
    EXPECT_EQ(Control<QComboBox>("cbKitSteps")->currentText(), "12");
    EXPECT_EQ(Control<QComboBox>("cbKitSteps")->count(), 4);
}

// The keyboard alone: Tab through the controls in the order they stand, the grid one stop;
// arrows move in the grid, Space turns a step, Return plays, Esc closes and stops.
TEST_F(KitAuditionWindowTest, UsableByKeyboardAlone) {
    MakeActive();
    Control("btnKitPlay")->setFocus(Qt::TabFocusReason);
    std::vector<std::string> order{Focused()};
    for (int i = 0; i < 10; ++i) {
        Key(Qt::Key_Tab);
        order.push_back(Focused());
    }
    const std::string firstCell = "btnStep" + std::string(SlotTable[0].Key) + "_1";
    // Stop is skipped while nothing plays.
    EXPECT_EQ(order, (std::vector<std::string>{"btnKitPlay", "edKitTempo", "cbKitSteps",
                                               "btnKitOpenPattern", "btnKitSavePattern",
                                               "btnKitOpenMidi", "btnKitSaveMidi", "edKitBars",
                                               "btnKitExportWav", firstCell, "btnKitPlay"}));
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), firstCell);

    const std::string second(SlotTable[1].Key);
    struct Case {
        int key;
        std::string lands;  // the cell that has the focus after it
    };
    const Case moves[] = {
        {Qt::Key_Up, firstCell},  // the top row: nowhere higher
        {Qt::Key_Left, firstCell},
        {Qt::Key_Right, "btnStep" + std::string(SlotTable[0].Key) + "_2"},
        {Qt::Key_Down, "btnStep" + second + "_2"},
        {Qt::Key_Down, "btnStep" + std::string(SlotTable[2].Key) + "_2"},
        {Qt::Key_Up, "btnStep" + second + "_2"},
    };
    for (const Case& c : moves) {
        Key(c.key);
        EXPECT_EQ(Focused(), c.lands) << c.key;
    }
    const int row = FindSlot(second);
    EXPECT_FALSE(window->State().kit.hits[row][1]);
    Key(Qt::Key_Space);
    EXPECT_TRUE(window->State().kit.hits[row][1]);
    EXPECT_TRUE(Cell(second, 2)->Hit());
    Key(Qt::Key_Space);
    EXPECT_FALSE(window->State().kit.hits[row][1]);

    // The last cell worked on is the grid's Tab stop from now on.
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focused(), "btnKitPlay");
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), "btnStep" + second + "_2");
    // The far end of a row: no further.
    for (int i = 0; i < 20; ++i) Key(Qt::Key_Right);
    EXPECT_EQ(Focused(), "btnStep" + second + "_16");

    // Return plays from the grid; with every slot empty it says there is nothing to play.
    Key(Qt::Key_Return);
    EXPECT_FALSE(audition->Playing());
    EXPECT_NE(Control<QLabel>("lblKitStatus")->text().indexOf("nothing to play"), -1);
    FillSlot("BD1");
    Key(Qt::Key_Return);
    EXPECT_TRUE(audition->Playing());
    // On a focused button Return presses that button.
    Control("btnKitStop")->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Return);
    EXPECT_FALSE(audition->Playing());
    Control("edKitTempo")->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Return);
    EXPECT_TRUE(audition->Playing());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(audition->isVisible());
    EXPECT_FALSE(audition->Playing());
    EXPECT_EQ(ui.played.size(), 2u);
}

// A grid the settings file could not keep: told once over the Kit Audition window, and again
// when the main window closes (File > Exit or its close box), where it is tried once more.
TEST_F(KitAuditionWindowTest, AGridTheSettingsCannotKeepIsToldAgainOnExit) {
    window->State().paths.SettingsFile = documents / "gone/Brevik.ini";
    QTest::mouseClick(Cell("BD2", 3), Qt::LeftButton);
    QTest::mouseClick(Cell("BD2", 4), Qt::LeftButton);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0].rfind("Unable to write to " + documents / "gone/Brevik.ini", 0), 0u)
        << ui.errors[0];
    window->close();
    EXPECT_EQ(ui.errors.size(), 2u);
    EXPECT_EQ(ui.errors[1], ui.errors[0]);
}

// Play with every slot empty: the window says so in its own status line, the loop does not
// start, and the main window's status bar is left alone.
TEST_F(KitAuditionWindowTest, PlayWithEverySlotEmptySaysThereIsNothingToPlay) {
    ui.statusTexts.clear();
    QTest::mouseClick(Control<QPushButton>("btnKitPlay"), Qt::LeftButton);
    EXPECT_FALSE(audition->Playing());
    EXPECT_EQ(Control<QPushButton>("btnKitPlay")->text(), "Play");
    EXPECT_FALSE(Control<QPushButton>("btnKitStop")->isEnabled());
    EXPECT_EQ(Control<QLabel>("lblKitStatus")->text().toStdString(),
              "Kit Audition: every slot is empty, there is nothing to play. Put sounds in the "
              "slots of the main window first.");
    EXPECT_TRUE(ui.played.empty());
    EXPECT_TRUE(ui.statusTexts.empty());
    EXPECT_TRUE(ui.messages.empty());
}

// The program's own dialogs: Export WAV's file dialog and its questions belong to the Kit
// Audition window, so the desktop gives it back the front after them rather than the main
// window, and the result is in its own status line.
TEST(KitAuditionOwnDialogsTest, ExportWavKeepsTheWindowInFrontAndSaysItsResultThere) {
    TempDir documents;
    TempDir program;
    QtUi dialogs;
    TForm1 window(dialogs, documents.path(), program.path() + "/");
    dialogs.SetMainWindow(window);
    window.show();
    WavFixture fixture;
    fixture.samples.assign(400, 9000);
    WriteWav(documents / "kick.wav", fixture);
    window.SetSlotText(FindSlot("BD1"), documents / "kick.wav");
    Find<QAction>(&window, "mnuKitAudition")->trigger();
    auto* audition = Find<TfrmKitAudition>(&window, "KitAuditionWindow");
    audition->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(audition));
    const QString mainStatus = Find<QLabel>(&window, "StatusBar1")->text();

    const std::string target = documents / "kit.wav";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QWidget* dialogOwner = nullptr;
        QWidget* questionOwner = nullptr;
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialogOwner = dialog->parentWidget();
            dialog->selectFile(QString::fromStdString(target));
            if (round == 1) {
                // The second time the file is there: the overwrite question, over the window.
                WhenModalOpens([&](QWidget* question) {
                    questionOwner = question->parentWidget();
                    qobject_cast<QMessageBox*>(question)->button(QMessageBox::Ok)->click();
                });
            }
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(Find<QPushButton>(audition, "btnKitExportWav"), Qt::LeftButton);
        EXPECT_EQ(dialogOwner, audition);
        if (round == 1) {
            EXPECT_EQ(questionOwner, audition);
        }
        // The dialog went back to its owner: the main window never came up over Kit Audition
        // (the offscreen platform gives the activation back to no window at all).
        EXPECT_FALSE(window.isActiveWindow());
        EXPECT_NE(QApplication::activeWindow(), &window);
        EXPECT_TRUE(audition->isVisible());
        const QString said = Find<QLabel>(audition, "lblKitStatus")->text();
        EXPECT_TRUE(said.startsWith(QString::fromStdString("Kit Audition: wrote " + target)))
            << said.toStdString();
        EXPECT_EQ(Find<QLabel>(&window, "StatusBar1")->text(), mainStatus);
    }
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(target)));
}

}  // namespace
}  // namespace brevik::test
