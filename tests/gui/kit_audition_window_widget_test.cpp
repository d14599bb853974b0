#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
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
                             "btnKitExportWav"}) {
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
    ui.ChooseFile(documents / "kit.ini");
    Find<QAction>(window.get(), "mnuOpenProject")->trigger();
    EXPECT_EQ(Shown("SD2"), "x..x..x..x..");
    EXPECT_EQ(Shown("BD1"), "............");
    EXPECT_EQ(Control<QSpinBox>("edKitTempo")->value(), 75);
    // A length of its own stands beside the usual ones.
    EXPECT_EQ(Control<QComboBox>("cbKitSteps")->currentText(), "12");
    EXPECT_EQ(Control<QComboBox>("cbKitSteps")->count(), 4);
}

}  // namespace
}  // namespace brevik::test
