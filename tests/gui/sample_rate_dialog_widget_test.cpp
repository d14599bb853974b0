/*
 * Widget tests for the sample-rate dialog TfrmSampleRate, driven through a ScriptedUi that records
 * the messages shown and checks at teardown that its script was used up. Most tests arm
 * WhenModalOpens with a callback that plays the user while the dialog's Run is showing. Each then
 * checks three things: the optional rate Run returns, the text the entry offered, and the rate the
 * dialog keeps in SampleRate. The last test reaches the same dialog through QtUi and checks that
 * one instance is reused between showings.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "gui/qt_ui.h"
#include "gui/sample_rate_dialog.h"
#include "gui/widget_test.h"
#include "support/scripted_ui.h"

namespace brevik::test {
namespace {

// The single warning a refused entry must raise; the range test compares the whole recorded
// message list to just this one, so a second warning or other wording fails.
const Message kRefused{"Please enter a sample rate from 10000 to 99999 Hz.", "Choose Sample Rate",
                       Buttons::Ok, Icon::Warning};

class SampleRateDialogTest : public ::testing::Test {
  protected:
    QLineEdit* Entry() { return Find<QLineEdit>(&dialog, "MaskEdit1"); }
    QPushButton* Button(const char* name) { return Find<QPushButton>(&dialog, name); }

    // Shows the dialog the way the import does, lets `user` act on it, and returns what the
    // dialog answered.
    std::optional<std::uint32_t> Run(std::function<void()> user) {
        // The callback is armed before Run because Run only returns once the user has answered, so
        // nothing after it could act on the open dialog.
        WhenModalOpens([user](QWidget*) { user(); });
        return dialog.Run();
    }

    // Replaces the entry as a user would: select all, type.
    void Type(const QString& text) {
        // Selecting all and deleting clears the offered rate first; with a limit of five
        // characters, typed digits appended to "24000" would all be dropped.
        Entry()->selectAll();
        QTest::keyClick(Entry(), Qt::Key_Delete);
        QTest::keyClicks(Entry(), text);
    }

    // Fails any test that scripted an expectation the dialog never consumed.
    void TearDown() override { ui.ExpectScriptUsedUp(); }

    ScriptedUi ui;
    // Declared after ui so the dialog is built on a ScriptedUi that already exists, and destroyed
    // before it.
    TfrmSampleRate dialog{ui};
};

TEST_F(SampleRateDialogTest, LayoutAndLook) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Choose Sample Rate");
    EXPECT_EQ(dialog.size(), QSize(302, 179));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());  // a fixed dialog border
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    struct Case {
        const char* name;
        QRect geometry;
        const char* text;
        int pixels;
    } cases[] = {
        {"Label1", {24, 24, 261, 16}, "Enter the Sample Rate for the new WAV file: ", 13},
        {"MaskEdit1", {112, 53, 55, 24}, nullptr, 13},
        {"Label2", {173, 56, 14, 16}, "Hz", 13},
        {"Label3", {62, 83, 166, 13}, "(Values from 10000 to 99999 only)", 11},
        {"btnCancel", {46, 128, 75, 25}, "Cancel", 11},
        {"btnOK", {173, 128, 75, 25}, "OK", 11},
    };
    // MaskEdit1 has a null text, which is never compared because a line edit is neither a QLabel
    // nor a QPushButton; its geometry and font are still checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* w = Find<QWidget>(&dialog, c.name);
        EXPECT_EQ(w->geometry(), c.geometry);
        EXPECT_EQ(QFontInfo(w->font()).pixelSize(), c.pixels);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(label->text().toStdString(), c.text);
            // The label's text must fit its width, so a wider font or longer text that would be
            // clipped fails here.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(button->text().toStdString(), c.text);
        }
    }
    EXPECT_TRUE(Button("btnOK")->isDefault());
    // Five characters is the width of the largest accepted rate, 99999.
    EXPECT_EQ(Entry()->maxLength(), 5);
}

TEST_F(SampleRateDialogTest, FirstShowingOffers24000AndOkTakesTheEntry) {
    QString offered;
    const auto rate = Run([&] {
        offered = Entry()->text();
        Type("31250");
        QTest::mouseClick(Button("btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(offered.toStdString(), "24000");
    EXPECT_EQ(rate, std::optional<std::uint32_t>(31250));
    EXPECT_EQ(dialog.SampleRate(), 31250u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SampleRateDialogTest, EnterConfirmsAndEscCancels) {
    EXPECT_EQ(Run([&] {
                  Type("44100");
                  QTest::keyClick(Entry(), Qt::Key_Return);
              }),
              std::optional<std::uint32_t>(44100));
    EXPECT_EQ(Run([&] {
                  Type("22050");
                  QTest::keyClick(Entry(), Qt::Key_Escape);
              }),
              std::nullopt);
    // The cancelled second showing left SampleRate at the confirmed 44100, not the typed 22050.
    EXPECT_EQ(dialog.SampleRate(), 44100u);
}

// The rate confirmed last is offered again; what was typed before a Cancel is dropped.
TEST_F(SampleRateDialogTest, KeepsTheConfirmedRateBetweenShowings) {
    Run([&] {
        Type("44100");
        QTest::mouseClick(Button("btnOK"), Qt::LeftButton);
    });
    QString offered;
    Run([&] {
        offered = Entry()->text();
        Type("11025");
        QTest::mouseClick(Button("btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(offered.toStdString(), "44100");
    Run([&] {
        offered = Entry()->text();
        QTest::mouseClick(Button("btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(offered.toStdString(), "44100");
    EXPECT_EQ(dialog.SampleRate(), 44100u);
}

// The offered rate comes selected: the first digit typed replaces all of it, at the first
// showing and at the next ones alike.
TEST_F(SampleRateDialogTest, TypingReplacesTheOfferedRate) {
    struct Case {
        const char* typed;
        const char* afterFirstDigit;
        std::uint32_t taken;
    } cases[] = {
        {"32000", "3", 32000},  // offered: 24000
        {"11025", "1", 11025},  // offered: 32000
    };
    // The cases run in order on one dialog, so the second is offered 32000 because the first
    // confirmed it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QString afterFirstDigit;
        const auto rate = Run([&] {
            // One key for the first character; if the offered rate were not selected, the field
            // would hold the old digits plus this one instead of just "3" or "1".
            QTest::keyClick(Entry(), c.typed[0]);
            afterFirstDigit = Entry()->text();
            QTest::keyClicks(Entry(), QString::fromLatin1(c.typed + 1));
            QTest::keyClick(Entry(), Qt::Key_Return);
        });
        EXPECT_EQ(afterFirstDigit.toStdString(), c.afterFirstDigit);
        EXPECT_EQ(rate, std::optional<std::uint32_t>(c.taken));
    }
}

TEST_F(SampleRateDialogTest, RefusesEntriesOutsideTheRangeAndStaysOpen) {
    struct Case {
        const char* typed;
        const char* shown;  // the entry as it stays in the field
    } cases[] = {
        {"00000", "00000"},
        {"09999", "09999"},
        {"1234", "1234"},  // incomplete
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared per case so each case must raise exactly one warning of its own.
        ui.messages.clear();
        bool stayedOpen = false;
        QString kept;
        const auto rate = Run([&] {
            Type(c.typed);
            QTest::mouseClick(Button("btnOK"), Qt::LeftButton);
            // Read after OK but before Cancel: a visible dialog means OK refused without closing.
            stayedOpen = dialog.isVisible();
            kept = Entry()->text();
            QTest::mouseClick(Button("btnCancel"), Qt::LeftButton);
        });
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(kept.toStdString(), c.shown);
        EXPECT_EQ(ui.messages, std::vector<Message>{kRefused});
        EXPECT_EQ(rate, std::nullopt);
        // Every case ends in Cancel, so the kept rate never moves from kInitialRate.
        EXPECT_EQ(dialog.SampleRate(), TfrmSampleRate::kInitialRate);
    }
}

TEST_F(SampleRateDialogTest, EdgesOfTheRangeAreTaken) {
    // Both ends of the range are inclusive.
    for (std::uint32_t rate : {10000u, 99999u}) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(Run([&] {
                      Type(QString::number(rate));
                      QTest::mouseClick(Button("btnOK"), Qt::LeftButton);
                  }),
                  std::optional<std::uint32_t>(rate));
    }
    EXPECT_TRUE(ui.messages.empty());
}

// The field takes digits only, five at most.
TEST_F(SampleRateDialogTest, FieldTakesFiveDigitsOnly) {
    // Shown without Run, since no user callback is needed to type into it.
    dialog.show();
    // Letters and the dot are refused; the digits 4, 4, 1, 0, 0 fill the five places, so 9, 8 and
    // 7 are dropped, giving "44100".
    Type("4a4.1x00987");
    EXPECT_EQ(Entry()->text().toStdString(), "44100");
    dialog.hide();
}

// The import reaches the dialog through QtUi, which makes it on the first showing and keeps
// it: the rate confirmed is offered at the next.
TEST_F(SampleRateDialogTest, QtUiRunsThisDialog) {
    QtUi qtUi;
    QPointer<QWidget> first;
    // The QPointer nulls if the widget is destroyed, so if QtUi rebuilt the dialog, the second
    // showing's modal would not equal first.data().
    WhenModalOpens([&](QWidget* modal) {
        first = modal;
        // ASSERT_NE here returns only from this callback; the test still records the failure.
        ASSERT_NE(qobject_cast<TfrmSampleRate*>(modal), nullptr);
        auto* entry = Find<QLineEdit>(modal, "MaskEdit1");
        entry->selectAll();
        QTest::keyClick(entry, Qt::Key_Delete);
        QTest::keyClicks(entry, "32000");
        QTest::mouseClick(Find<QPushButton>(modal, "btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(qtUi.RunSampleRateDialog(), std::optional<std::uint32_t>(32000));
    QString offered;
    WhenModalOpens([&](QWidget* modal) {
        EXPECT_EQ(modal, first.data());
        offered = Find<QLineEdit>(modal, "MaskEdit1")->text();
        // Escape goes to the dialog itself rather than the entry, and must still cancel.
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_EQ(qtUi.RunSampleRateDialog(), std::nullopt);
    EXPECT_EQ(offered.toStdString(), "32000");
}

}  // namespace
}  // namespace brevik::test
