#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "commands/app_state.h"
#include "core/eprom/slot_table.h"
#include "gui/look.h"
#include "gui/slot_overview_window.h"
#include "gui/widget_test.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace brevik::test {
namespace {

// n samples alternating between +level and -level.
std::vector<std::int16_t> Square(std::size_t n, std::int16_t level) {
    std::vector<std::int16_t> s(n);
    for (std::size_t k = 0; k < n; ++k) s[k] = static_cast<std::int16_t>(k % 2 ? -level : level);
    return s;
}

class SlotOverviewWindowTest : public ::testing::Test {
  protected:
    void Open() {
        window = std::make_unique<TfrmSlotOverview>(state);
        window->show();
        QCoreApplication::processEvents();
    }
    QLabel* Cell(const char* column, std::string_view key) {
        return Find<QLabel>(window.get(), QString::fromLatin1(column) + Q(key));
    }
    std::string Text(const char* column, std::string_view key) {
        return Cell(column, key)->text().toStdString();
    }
    // A sound file in a slot, with samples at 31250 Hz unless told otherwise.
    void Fill(const char* key, std::vector<std::int16_t> samples, std::uint32_t rate = 31250) {
        WavFixture fixture;
        fixture.rate = rate;
        fixture.samples = std::move(samples);
        const std::string path = sounds / (std::string(key) + ".wav");
        WriteWav(path, fixture);
        ui.slotTexts[FindSlot(key)] = path;
    }
    static std::uint32_t Capacity(const char* key) {
        return SlotTable[FindSlot(key)].CapacityBytes / 2;
    }

    void TearDown() override { ui.ExpectScriptUsedUp(); }

    ScriptedUi ui;
    AppState state{ui};
    TempDir sounds;
    std::unique_ptr<TfrmSlotOverview> window;
};

TEST_F(SlotOverviewWindowTest, ListsTheSlotsInScreenOrder) {
    Open();
    EXPECT_EQ(window->windowTitle().toStdString(), "Slot Overview");
    int above = -1;
    for (const SoundSlot& s : SlotTable) {
        SCOPED_TRACE(std::string(s.Key));
        QLabel* caption = Cell("ovCaption", s.Key);
        EXPECT_EQ(caption->text(), Q(s.Caption));
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width());
        const int y = caption->mapTo(window.get(), QPoint()).y();
        EXPECT_GT(y, above);
        above = y;
        QWidget* wave = Find<QWidget>(window.get(), QStringLiteral("ovWave") + Q(s.Key));
        EXPECT_EQ(wave->size(), QSize(SlotWaveform::kWidth, SlotWaveform::kHeight));
    }
}

TEST_F(SlotOverviewWindowTest, EachRowShowsUseLevelAndMarks) {
    ui.slotTexts[FindSlot("BD1")] = sounds / "gone.wav";
    Fill("BD2", Square(Capacity("BD2") / 2, 16384));          // -6.02 dBFS after the codec
    Fill("SD1", std::vector<std::int16_t>(Capacity("SD1")));  // silence, slot full
    Fill("SD2", Square(Capacity("SD2") + 500, 8192), 22050);
    Fill("TomH", Square(200, 1));  // too quiet for the codec: silence on the machine
    Open();
    struct Case {
        const char* key;
        const char* used;
        const char* peak;
        const char* marks;
        bool red;
    } cases[] = {
        {"BD1", "0 %", "-", "missing file", true},
        {"BD2", "50 %", "-6.0 dBFS", "", false},
        {"SD1", "100 %", "-", "", false},
        {"SD2", "100 %", "-12.0 dBFS", "not 31250 Hz, longer than the slot", true},
        {"TomH", "3 %", "-", "", false},
        {"SD3", "0 %", "-", "empty", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Text("ovUsed", c.key), c.used);
        EXPECT_EQ(Text("ovPeak", c.key), c.peak);
        EXPECT_EQ(Text("ovMarks", c.key), c.marks);
        // A loudness for every slot that plays something, "-" for the rest.
        const QString loudness = QString::fromStdString(Text("ovLoudness", c.key));
        if (std::string(c.peak) == "-") {
            EXPECT_EQ(loudness, "-");
        } else {
            EXPECT_TRUE(
                QRegularExpression(QStringLiteral("^-\\d+\\.\\d LUFS$")).match(loudness).hasMatch())
                << loudness.toStdString();
        }
        const QColor ink = Cell("ovMarks", c.key)->palette().color(QPalette::WindowText);
        EXPECT_EQ(ink.red() > 150 && ink.green() < 60 && ink.blue() < 60, c.red)
            << ink.name().toStdString();
        for (const char* column : {"ovUsed", "ovPeak", "ovLoudness", "ovMarks"}) {
            QLabel* cell = Cell(column, c.key);
            EXPECT_LE(cell->fontMetrics().horizontalAdvance(cell->text()), cell->width()) << column;
        }
    }
}

// Each heading stands over its column, whole; the loudness says it is of the sounds as encoded
// (Balance Levels reports the source files').
TEST_F(SlotOverviewWindowTest, HeadingsStandWholeOverTheirColumns) {
    Fill("BD2", Square(Capacity("BD2") / 2, 16384));
    Open();
    struct Case {
        const char* heading;
        const char* text;
        const char* cell;  // the column's cell in the BD2 row
        bool right;        // aligned on the right edge
    } cases[] = {
        {"ovHeadSlot", "Slot", "ovCaption", false},
        {"ovHeadUsed", "Used", "ovUsed", true},
        {"ovHeadPeak", "Peak", "ovPeak", true},
        {"ovHeadLoudness", "Loudness (as encoded)", "ovLoudness", true},
        {"ovHeadMarks", "Marks", "ovMarks", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        auto* heading = Find<QLabel>(window.get(), QString::fromLatin1(c.heading));
        EXPECT_EQ(heading->text().toStdString(), c.text);
        EXPECT_LE(heading->fontMetrics().horizontalAdvance(heading->text()), heading->width());
        QLabel* cell = Cell(c.cell, "BD2");
        const QRect head(heading->mapTo(window.get(), QPoint()), heading->size());
        const QRect under(cell->mapTo(window.get(), QPoint()), cell->size());
        // Within the pixel the headings stand in from the rows' edge.
        EXPECT_LE(std::abs(c.right ? head.right() - under.right() : head.left() - under.left()), 1);
    }
}

// Marks beyond the column's room are never cut: the column grows, and where the window cannot
// grow with it the rows scroll sideways to show them.
TEST_F(SlotOverviewWindowTest, ManyMarksShowInFull) {
    const std::string all =
        "not mono 16-bit PCM, not 31250 Hz, longer than the slot, metadata before the samples, "
        "clipping";
    WavFixture fixture;
    fixture.channels = 2;
    fixture.rate = 22050;
    fixture.samples = Square(Capacity("Crs1") + 100, 32767);
    fixture.trailing = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    const std::string path = sounds / "Crs1.wav";
    WriteWav(path, fixture);
    ui.slotTexts[FindSlot("Crs1")] = path;
    ui.slotTexts[FindSlot("Crs2")] = path;
    Open();
    for (const char* key : {"Crs1", "Crs2"}) {
        SCOPED_TRACE(key);
        QLabel* marks = Cell("ovMarks", key);
        ASSERT_EQ(marks->text().toStdString(), all);
        EXPECT_LE(marks->fontMetrics().horizontalAdvance(marks->text()), marks->width());
    }
    // The short marks of the other rows keep their column as it was.
    Fill("Chna", Square(100, 1000), 22050);
    QTest::mouseClick(Find<QPushButton>(window.get(), "btnRefresh"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(Text("ovMarks", "Chna"), "not 31250 Hz");
    EXPECT_EQ(Cell("ovMarks", "Chna")->width(), Cell("ovMarks", "Crs1")->width());
}

// The width of a waveform is the slot's whole capacity: a sound a quarter as long as the slot
// fills the first quarter and no more.
TEST_F(SlotOverviewWindowTest, WaveformSpansTheSlotsCapacity) {
    struct Case {
        const char* key;
        double fill;             // of the capacity
        std::vector<int> inked;  // columns that show the sound
        std::vector<int> blank;  // columns that do not
    } cases[] = {
        {"Crs1", 0.25, {1, 50, 98}, {102, 200, 398}},
        {"Agog", 1.0, {1, 200, 398}, {}},
        {"Cowb", 0.0, {}, {1, 200}},
    };
    for (const Case& c : cases) {
        Fill(c.key, Square(static_cast<std::size_t>(Capacity(c.key) * c.fill), 20000));
    }
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QImage image =
            Find<QWidget>(window.get(), QStringLiteral("ovWave") + c.key)->grab().toImage();
        auto inked = [&](int x) {
            int dark = 0;  // pixels of the wave's ink; the centre line is light grey
            for (int y = 1; y + 1 < image.height(); ++y) {
                const QColor p = image.pixelColor(x, y);
                if (p.blue() > 100 && p.red() < 80 && p.green() < 80) ++dark;
            }
            return dark >= image.height() / 3;  // from well above to well below the centre
        };
        for (int x : c.inked) EXPECT_TRUE(inked(x)) << "column " << x;
        for (int x : c.blank) EXPECT_FALSE(inked(x)) << "column " << x;
    }
}

TEST_F(SlotOverviewWindowTest, ReadsTheSlotsOnRefreshAndOnEachShowing) {
    Open();
    EXPECT_EQ(Text("ovMarks", "Chna"), "empty");
    ui.slotTexts[FindSlot("Chna")] = sounds / "missing.wav";
    EXPECT_EQ(Text("ovMarks", "Chna"), "empty");  // nothing is read behind the user's back
    QTest::mouseClick(Find<QPushButton>(window.get(), "btnRefresh"), Qt::LeftButton);
    EXPECT_EQ(Text("ovMarks", "Chna"), "missing file");

    Fill("Chna", Square(Capacity("Chna"), 4096));
    window->hide();
    window->show();
    EXPECT_EQ(Text("ovMarks", "Chna"), "");
    EXPECT_EQ(Text("ovUsed", "Chna"), "100 %");
}

// By keyboard: Tab reaches the rows (to scroll them) and Refresh; Return refreshes from
// anywhere, Esc closes.
TEST_F(SlotOverviewWindowTest, UsableByKeyboardAlone) {
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    std::vector<std::string> order;
    Find<QWidget>(window.get(), "ovScroll")->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3; ++i) {
        order.push_back(QApplication::focusWidget()->objectName().toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"ovScroll", "btnRefresh", "ovScroll"}));

    ui.slotTexts[FindSlot("Chna")] = sounds / "missing.wav";
    for (const char* at : {"ovScroll", "btnRefresh"}) {
        SCOPED_TRACE(at);
        ui.slotTexts[FindSlot("Chna")] =
            at == std::string("ovScroll") ? sounds / "missing.wav" : "";
        Find<QWidget>(window.get(), at)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(Text("ovMarks", "Chna"),
                  at == std::string("ovScroll") ? "missing file" : "empty");
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace brevik::test
