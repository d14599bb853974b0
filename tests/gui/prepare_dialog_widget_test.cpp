/*
 * Drives the sound-preparation dialog TfrmPrepareSound with simulated clicks and keys, and checks
 * three things: its layout, the labels it fills from a source path and a slot, and the
 * PrepareChoice it returns. Each test shows the dialog through Run, whose callback plays the user
 * while the dialog is open. Every callback in this file ends the showing with OK, Cancel, Return
 * or Esc, and only then does Run return. The fixture keeps one dialog across all showings of a
 * test, so later showings reveal what the dialog remembers. Describe flattens a choice into one
 * string, so a single comparison covers every field.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>

#include "core/eprom/slot_table.h"
#include "gui/prepare_dialog.h"
#include "gui/qt_ui.h"
#include "gui/widget_test.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik::test {
namespace {

// The accessors look widgets up by the object names the dialog gives them, on each call. Renaming
// a widget in the dialog breaks these lookups.
class PrepareDialogTest : public ::testing::Test {
  protected:
    QCheckBox* Normalize() { return Find<QCheckBox>(&dialog, "chkNormalize"); }
    QCheckBox* Fit() { return Find<QCheckBox>(&dialog, "chkFit"); }
    QDoubleSpinBox* Peak() { return Find<QDoubleSpinBox>(&dialog, "edPeak"); }
    QPushButton* Button(const char* name) { return Find<QPushButton>(&dialog, name); }
    QLabel* Label(const char* name) { return Find<QLabel>(&dialog, name); }

    // Shows the dialog as the preparation does, lets `user` act on it, and returns what the
    // dialog answered.
    std::optional<PrepareChoice> Run(std::function<void()> user,
                                     const std::string& source = "/packs/Kick.flac", int slot = 0) {
        // The handler is registered before dialog.Run because Run does not return while the dialog
        // is showing, so the handler is what gets to act on it.
        WhenModalOpens([user](QWidget*) { user(); });
        return dialog.Run(source, slot);
    }

    // Replaces the level as a user would: select all, type.
    void TypeLevel(const QString& text) {
        // A QDoubleSpinBox is edited through a child QLineEdit, so keys sent there act as typing
        // into the spin box.
        QLineEdit* field = Peak()->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        // Select-all and Delete empty the field first, so the typed text replaces the value
        // instead of joining it: "-3.5" typed over -1.0 leaves -3.5.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

    // One dialog serves every Run in a test, so a choice confirmed in one showing is what the next
    // showing offers.
    TfrmPrepareSound dialog;
};

// A choice as text, so that a test compares all of it and shows it when it differs.
std::string Describe(const std::optional<PrepareChoice>& c) {
    // A cancelled showing gives an empty optional. Otherwise, for example, normalize off, -1.0
    // dBFS, fit on and pitch 0 give "keep the level; level -1.0 dBFS; fit". Numbers print with one
    // decimal, and the pitch part is added only when pitchSemitones is not 0.
    if (!c) return "cancelled";
    return std::string(c->normalize ? "normalise to " : "keep the level; level ") +
           QString::number(c->normalizeDbfs, 'f', 1).toStdString() + " dBFS; " +
           (c->fitToSlot ? "fit" : "whole") +
           (c->pitchSemitones != 0
                ? "; pitch " + QString::number(c->pitchSemitones, 'f', 1).toStdString()
                : "");
}

// Checks the fixed client size. For each named widget, it also checks that the widget lies inside
// the dialog, uses a 13-pixel font (11 for the buttons) in one of two accepted families, and shows
// its whole text.
TEST_F(PrepareDialogTest, LayoutShowsEveryTextWhole) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Prepare Sound for Slot");
    EXPECT_EQ(dialog.size(),
              QSize(TfrmPrepareSound::kClientWidth, TfrmPrepareSound::kClientHeight));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());  // a fixed dialog border
    struct Case {
        const char* name;
        const char* text;
        int pixels;
    } cases[] = {
        {"lblSourceTitle", "Sound file:", 13},
        {"lblSlotTitle", "Slot:", 13},
        {"chkNormalize", "Normalise peak to", 13},
        {"edPeak", nullptr, 13},
        {"lblPeakUnit", "dBFS", 13},
        {"chkFit", "Fit to the slot (cut with a short fade-out)", 13},
        {"btnCancel", "Cancel", 11},
        {"btnOK", "OK", 11},
    };
    // edPeak carries a null text because it is neither a label nor a button, so only its placement
    // and font are checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* w = Find<QWidget>(&dialog, c.name);
        EXPECT_TRUE(dialog.rect().contains(w->geometry())) << "outside the dialog";
        const QFontInfo font(w->font());
        EXPECT_EQ(font.pixelSize(), c.pixels);
        EXPECT_TRUE(font.family() == "Tahoma" || font.family() == "Liberation Sans")
            << font.family().toStdString();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(label->text().toStdString(), c.text);
            // A label passes when its text's advance is no wider than the label itself.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        }
        // QCheckBox is a QAbstractButton too, so both check boxes take this branch with the push
        // buttons.
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(button->text().toStdString(), c.text);
            // The space needed is the text width plus, when there is an icon, its width and a
            // 4-pixel gap. The check then asks for more than 8 pixels spare: a 40-pixel text with
            // no icon passes only when the button is wider than 48 pixels.
            const int needed = button->fontMetrics().horizontalAdvance(button->text()) +
                               (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
            EXPECT_LT(needed, button->width() - 8);
        }
    }
    EXPECT_TRUE(Button("btnOK")->isDefault());
    // The level runs from -60 to 0 dBFS in steps shown with one decimal.
    EXPECT_EQ(Peak()->minimum(), -60.0);
    EXPECT_EQ(Peak()->maximum(), 0.0);
    EXPECT_EQ(Peak()->decimals(), 1);
}

// For each source and slot, the source label must show the file name with the full path as its
// tooltip. The slot label must show the slot's name and its capacity in bytes.
TEST_F(PrepareDialogTest, NamesTheSourceAndTheSlotWithItsCapacity) {
    struct Case {
        const char* source;
        const char* key;
        const char* slot;
    } cases[] = {
        {"/packs/808/Kick 01.flac", "BD1", "Bass Drum 1  [8,192 bytes]"},
        {"/packs/Ride.aiff", "Rid1", "Ride 1  [49,152 bytes]"},
        {"/packs/a very long name of a sample from a pack that names everything it holds.wav",
         "Chna", "China  [32,768 bytes]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        QString source, hint, slot;
        // The texts are read while the dialog is open and compared after Run has returned.
        Run(
            [&] {
                source = Label("lblSource")->text();
                hint = Label("lblSource")->toolTip();
                slot = Label("lblSlot")->text();
                EXPECT_LE(Label("lblSource")->fontMetrics().horizontalAdvance(source),
                          Label("lblSource")->width());
                QTest::mouseClick(Button("btnCancel"), Qt::LeftButton);
            },
            c.source, FindSlot(c.key));
        // section(u'/', -1) keeps what follows the last slash: "Kick 01.flac" from
        // "/packs/808/Kick 01.flac".
        const QString name = QString::fromStdString(c.source).section(u'/', -1);
        // 40 characters is this test's threshold. Shorter names must appear whole; the long third
        // case only needs its first 8 characters and its ".wav" ending kept.
        if (name.size() < 40) {
            EXPECT_EQ(source, name);
        } else {
            // Too long for the line: the start and the extension stay.
            EXPECT_TRUE(source.startsWith(name.left(8))) << source.toStdString();
            EXPECT_TRUE(source.endsWith(QStringLiteral(".wav"))) << source.toStdString();
        }
        EXPECT_EQ(hint.toStdString(), c.source);
        EXPECT_EQ(slot.toStdString(), c.slot);
    }
}

TEST_F(PrepareDialogTest, FirstShowingOffersFittingWithoutNormalising) {
    // The start values differ from the expected ones, so the checks fail if the callback never
    // runs.
    bool normalize = true, fit = false, levelEnabled = true;
    double level = 0;
    const auto choice = Run([&] {
        normalize = Normalize()->isChecked();
        fit = Fit()->isChecked();
        level = Peak()->value();
        levelEnabled = Peak()->isEnabled();
        QTest::mouseClick(Button("btnOK"), Qt::LeftButton);
    });
    EXPECT_FALSE(normalize);
    EXPECT_TRUE(fit);
    // -1.0 dBFS is the level offered before any choice has been confirmed.
    EXPECT_EQ(level, -1.0);
    EXPECT_FALSE(levelEnabled);  // the level counts only when normalising
    EXPECT_EQ(Describe(choice), "keep the level; level -1.0 dBFS; fit");
}

// The choice confirmed last is offered again; what was changed before a Cancel is dropped.
TEST_F(PrepareDialogTest, KeepsTheConfirmedChoiceBetweenShowings) {
    // Turns normalising on, types -3.5, turns fitting off, then confirms.
    const auto confirmed = Run([&] {
        QTest::mouseClick(Normalize(), Qt::LeftButton);
        EXPECT_TRUE(Peak()->isEnabled());
        TypeLevel(QStringLiteral("-3.5"));
        QTest::mouseClick(Fit(), Qt::LeftButton);
        QTest::mouseClick(Button("btnOK"), Qt::LeftButton);
    });
    const std::string expected = "normalise to -3.5 dBFS; whole";
    EXPECT_EQ(Describe(confirmed), expected);

    PrepareChoice offered;
    const auto cancelled = Run([&] {
        // Read before any change, so it records what this showing offers.
        offered = {Normalize()->isChecked(), Peak()->value(), Fit()->isChecked()};
        QTest::mouseClick(Normalize(), Qt::LeftButton);
        TypeLevel(QStringLiteral("-12"));
        // Esc cancels, so the unticked box and the typed -12 must not be kept.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(Describe(offered), expected);
    EXPECT_EQ(Describe(cancelled), "cancelled");

    // A third showing, closed with the Cancel button, must still offer the choice confirmed first.
    Run([&] {
        offered = {Normalize()->isChecked(), Peak()->value(), Fit()->isChecked()};
        QTest::mouseClick(Button("btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(Describe(offered), expected);
    // Choice() still reports the confirmed choice after both cancels.
    EXPECT_EQ(Describe(dialog.Choice()), expected);
}

// The pitch is offered at 0; as it changes, the length the prepared sound will have follows,
// and so does the fit's cut.
TEST_F(PrepareDialogTest, PitchShowsTheLengthTheResultWillHave) {
    TempDir dir;
    // A ramp WAV whose length the label reads as 1.00 s.
    WriteRampWav(dir / "one second.wav", 31250);
    struct Step {
        const char* typed;  // into the pitch field; nullptr: toggle the fit
        const char* length;
    };
    // The prepared lengths follow a factor of 2 to the power of minus semitones/12. So 12 halves
    // 1.00 s to 0.50 s, -12 doubles it to 2.00 s, and 7 gives 1/1.498, about 0.67 s. The "cut to
    // 0.29 s" part appears only while fit is on, and it stays the same across the pitch change in
    // these steps.
    const Step steps[] = {
        {"0", "Length: 1.00 s, prepared 1.00 s"},
        {nullptr, "Length: 1.00 s, prepared 1.00 s, cut to 0.29 s"},
        {"12", "Length: 1.00 s, prepared 0.50 s, cut to 0.29 s"},
        {nullptr, "Length: 1.00 s, prepared 0.50 s"},
        {"-12", "Length: 1.00 s, prepared 2.00 s"},
        {"7", "Length: 1.00 s, prepared 0.67 s"},
    };
    // Starts away from the expected 0, so a callback that never ran cannot pass.
    double offered = 1;
    const auto choice = Run(
        [&] {
            offered = Find<QDoubleSpinBox>(&dialog, "edPitch")->value();
            // Fit starts ticked, so this click turns it off before the steps. Each nullptr step
            // then flips it, which is why steps two and four add and drop the cut.
            QTest::mouseClick(Fit(), Qt::LeftButton);  // whole
            for (const Step& step : steps) {
                SCOPED_TRACE(step.typed ? step.typed : "fit");
                if (step.typed) {
                    QLineEdit* field =
                        Find<QDoubleSpinBox>(&dialog, "edPitch")->findChild<QLineEdit*>();
                    field->selectAll();
                    QTest::keyClick(field, Qt::Key_Delete);
                    QTest::keyClicks(field, QString::fromLatin1(step.typed));
                } else {
                    QTest::mouseClick(Fit(), Qt::LeftButton);
                }
                EXPECT_EQ(Label("lblLength")->text().toStdString(), step.length);
            }
            QTest::mouseClick(Button("btnOK"), Qt::LeftButton);
        },
        dir / "one second.wav", FindSlot("SD1"));
    // The pitch was offered at 0, and the answer carries the last typed pitch, 7, with fit off.
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(Describe(choice), "keep the level; level -1.0 dBFS; whole; pitch 7.0");
}

// A pitch belongs to one sound: every showing offers 0, confirmed or cancelled before, while
// the level, the normalising and the fit stay as last confirmed.
TEST_F(PrepareDialogTest, PitchStartsAtZeroEveryShowingWhileTheOtherChoicesStay) {
    // Types into the pitch field the same way TypeLevel does for the level.
    auto typePitch = [&](const char* text) {
        QLineEdit* field = Find<QDoubleSpinBox>(&dialog, "edPitch")->findChild<QLineEdit*>();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, QString::fromLatin1(text));
    };
    struct Showing {
        const char* name;
        const char* offered;  // apart from the pitch
        std::function<void()> user;
        const char* answer;
    };
    // The showings run in order on the one dialog. Each "offered" text is what the earlier
    // confirmed showings leave behind, so the order matters.
    const Showing showings[] = {
        {"kick tuned up", "keep the level; level -1.0 dBFS; fit",
         [&] {
             QTest::mouseClick(Normalize(), Qt::LeftButton);
             TypeLevel(QStringLiteral("-3.5"));
             QTest::mouseClick(Fit(), Qt::LeftButton);
             typePitch("5");
             QTest::mouseClick(Button("btnOK"), Qt::LeftButton);
         },
         "normalise to -3.5 dBFS; whole; pitch 5.0"},
        {"snare as offered", "normalise to -3.5 dBFS; whole",
         [&] { QTest::mouseClick(Button("btnOK"), Qt::LeftButton); },
         "normalise to -3.5 dBFS; whole"},
        {"tom tuned down, then cancelled", "normalise to -3.5 dBFS; whole",
         [&] {
             typePitch("-7");
             QTest::keyClick(&dialog, Qt::Key_Escape);
         },
         "cancelled"},
        {"hat tuned down", "normalise to -3.5 dBFS; whole",
         [&] {
             typePitch("-2.5");
             QTest::mouseClick(Button("btnOK"), Qt::LeftButton);
         },
         "normalise to -3.5 dBFS; whole; pitch -2.5"},
    };
    for (const Showing& showing : showings) {
        SCOPED_TRACE(showing.name);
        // 99 can never be the offered pitch, so the check on 0 fails unless the callback read the
        // field.
        double pitch = 99;
        std::string length;
        PrepareChoice offered;
        const auto answer = Run([&] {
            pitch = Find<QDoubleSpinBox>(&dialog, "edPitch")->value();
            length = Label("lblLength")->text().toStdString();
            offered = {Normalize()->isChecked(), Peak()->value(), Fit()->isChecked()};
            showing.user();
        });
        EXPECT_EQ(pitch, 0);
        EXPECT_EQ(length, "Length: 1.00 times the sound's");  // unknown source, not pitched
        EXPECT_EQ(Describe(offered), showing.offered);
        EXPECT_EQ(Describe(answer), showing.answer);
    }
}

// OK and Cancel stand in the order of the platform the program runs on, as its other dialogs'.
TEST_F(PrepareDialogTest, ButtonsStandInThePlatformsOrder) {
    // Answers SH_DialogButtonLayout with the given layout and forwards every other hint, which
    // lets one style imitate each platform's button order.
    class Layout : public QProxyStyle {
      public:
        explicit Layout(int layout) : layout_(layout) {}
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* data) const override {
            if (hint == SH_DialogButtonLayout) return layout_;
            return QProxyStyle::styleHint(hint, option, widget, data);
        }

      private:
        int layout_;
    };
    struct Case {
        const char* platform;
        QDialogButtonBox::ButtonLayout layout;
        bool okFirst;
    } cases[] = {
        {"Windows", QDialogButtonBox::WinLayout, true},
        {"KDE", QDialogButtonBox::KdeLayout, true},
        {"GNOME", QDialogButtonBox::GnomeLayout, false},
        {"macOS", QDialogButtonBox::MacLayout, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        // style is declared before styled, so it is destroyed after it. The button box uses the
        // style until then, and QWidget::setStyle does not take ownership.
        Layout style(c.layout);
        TfrmPrepareSound styled;
        // The platform's style as the button box asks it.
        Find<QDialogButtonBox>(&styled, "buttonBox")->setStyle(&style);
        styled.show();
        // Lets the shown dialog handle its pending events, such as laying out, before positions
        // are read.
        QCoreApplication::processEvents();
        auto* ok = Find<QPushButton>(&styled, "btnOK");
        auto* cancel = Find<QPushButton>(&styled, "btnCancel");
        // WinLayout and KdeLayout put OK left of Cancel, while GnomeLayout and MacLayout put it
        // right.
        EXPECT_EQ(ok->x() < cancel->x(), c.okFirst);
        EXPECT_TRUE(ok->isDefault());
        // Both whole and within the dialog, on one line.
        for (QPushButton* button : {ok, cancel}) {
            // The buttons sit inside the button box, so their origins are mapped into the dialog
            // before comparing with its rect.
            const QRect inDialog(button->mapTo(&styled, QPoint()), button->size());
            EXPECT_TRUE(styled.rect().contains(inDialog)) << button->text().toStdString();
        }
        EXPECT_EQ(ok->y(), cancel->y());
        styled.hide();
    }
}

// Return confirms from every field (the text typed in it counts); Esc cancels from any of them.
TEST_F(PrepareDialogTest, ReturnConfirmsAndEscapeCancelsFromEveryField) {
    struct Case {
        const char* field;
        const char* typed;  // into the field first, when a spin box
        Qt::Key key;
        const char* answer;
    } cases[] = {
        {"chkNormalize", nullptr, Qt::Key_Return, "keep the level; level -1.0 dBFS; fit"},
        {"edPitch", "3", Qt::Key_Return, "keep the level; level -1.0 dBFS; fit; pitch 3.0"},
        {"edPitch", "3", Qt::Key_Enter, "keep the level; level -1.0 dBFS; fit; pitch 3.0"},
        {"chkFit", nullptr, Qt::Key_Return, "keep the level; level -1.0 dBFS; fit"},
        {"btnOK", nullptr, Qt::Key_Return, "keep the level; level -1.0 dBFS; fit"},
        {"chkNormalize", nullptr, Qt::Key_Escape, "cancelled"},
        {"edPitch", "3", Qt::Key_Escape, "cancelled"},
        {"chkFit", nullptr, Qt::Key_Escape, "cancelled"},
        {"btnOK", nullptr, Qt::Key_Escape, "cancelled"},
    };
    for (const Case& c : cases) {
        // The trace names the field and the key, since each field appears with more than one key.
        SCOPED_TRACE(std::string(c.field) + (c.key == Qt::Key_Escape  ? " Esc"
                                             : c.key == Qt::Key_Enter ? " Enter"
                                                                      : " Return"));
        const auto answer = Run([&] {
            QWidget* field = Find<QWidget>(&dialog, c.field);
            // Focus is given with TabFocusReason, as tabbing to the field would give it.
            field->setFocus(Qt::TabFocusReason);
            QWidget* target = field;
            if (c.typed) {
                // For a spin box the keys go to its inner line edit. Ctrl+A selects the current
                // value so that the typed "3" replaces it.
                target = field->findChild<QLineEdit*>();
                target->setFocus();
                QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(target, QString::fromLatin1(c.typed));
            }
            // Return and Enter must confirm with the pitch just typed, and Esc must cancel even
            // after typing.
            QTest::keyClick(target, c.key);
        });
        EXPECT_EQ(Describe(answer), c.answer);
    }
}

// Tab goes through the fields in the order they read, then the buttons as they stand, and
// round again; the level is passed over while normalising is off.
TEST_F(PrepareDialogTest, TabGoesThroughTheFieldsInReadingOrder) {
    // Runs once with normalising off and once with it on, because the level field can take focus
    // only while normalising is on.
    for (bool normalise : {false, true}) {
        SCOPED_TRACE(normalise ? "normalising" : "not normalising");
        std::vector<std::string> visited, expected;
        Run([&] {
            if (normalise) QTest::mouseClick(Normalize(), Qt::LeftButton);
            Normalize()->setFocus(Qt::TabFocusReason);
            expected = {"chkNormalize"};
            if (normalise) expected.push_back("edPeak");
            expected.insert(expected.end(), {"edPitch", "chkFit"});
            auto* ok = Button("btnOK");
            auto* cancel = Button("btnCancel");
            // The button order depends on the style, so the expected order is taken from where OK
            // and Cancel actually stand.
            const bool okFirst =
                ok->mapTo(&dialog, QPoint()).x() < cancel->mapTo(&dialog, QPoint()).x();
            expected.push_back(okFirst ? "btnOK" : "btnCancel");
            expected.push_back(okFirst ? "btnCancel" : "btnOK");
            // Ending on chkNormalize again checks that Tab wraps from the last button to the first
            // field.
            expected.push_back("chkNormalize");
            // The focus is recorded before each Tab, so the loop makes one Tab per expected entry,
            // and the final entry is the one reached by wrapping.
            for (std::size_t i = 0; i < expected.size(); ++i) {
                QWidget* now = dialog.focusWidget();
                // A spin box takes the focus for its text field.
                while (now && now->objectName().isEmpty()) now = now->parentWidget();
                visited.push_back(now ? now->objectName().toStdString() : "none");
                // Sent to the focused widget itself (the inner line edit for a spin box), where a
                // real key press would go.
                QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
            }
            // Esc only ends the showing; its result is not checked.
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(visited, expected);
    }
}

// Enter in the level field confirms the dialog with the level just typed.
TEST_F(PrepareDialogTest, EnterInTheLevelConfirmsWhatWasTyped) {
    const auto choice = Run([&] {
        QTest::mouseClick(Normalize(), Qt::LeftButton);
        TypeLevel(QStringLiteral("-6.5"));
        // Return goes to the level's line edit, so the typed -6.5 must be taken before the dialog
        // closes.
        QTest::keyClick(Peak()->findChild<QLineEdit*>(), Qt::Key_Return);
    });
    EXPECT_EQ(Describe(choice), "normalise to -6.5 dBFS; fit");
}

// Preparation reaches the dialog through QtUi, which makes it on first use and keeps it: the
// choice confirmed is offered again.
TEST_F(PrepareDialogTest, QtUiRunsThisDialog) {
    // Each RunPrepareDialog call shows the dialog through QtUi, and the handler registered before
    // it answers.
    QtUi qtUi;
    QString slot;
    QPointer<QWidget> first;
    // The first showing's dialog is kept in a QPointer, which turns null if that widget is
    // deleted. The later equality check therefore also fails when a new dialog is made.
    WhenModalOpens([&](QWidget* modal) {
        first = modal;
        // ASSERT_NE inside a void lambda only returns from the lambda, skipping the slot read and
        // the OK click.
        ASSERT_NE(qobject_cast<TfrmPrepareSound*>(modal), nullptr);
        slot = Find<QLabel>(modal, "lblSlot")->text();
        QTest::mouseClick(Find<QPushButton>(modal, "btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(Describe(qtUi.RunPrepareDialog("/packs/Clap.wav", FindSlot("Clps"))),
              "keep the level; level -1.0 dBFS; fit");
    EXPECT_EQ(slot.toStdString(), "Claps  [12,288 bytes]");

    // The first round ticks normalising and confirms. The second clicks nothing and must get the
    // same answer, because that is the choice confirmed last.
    for (bool normalise : {true, false}) {
        SCOPED_TRACE(normalise ? "normalising" : "as offered");
        WhenModalOpens([&](QWidget* modal) {
            EXPECT_EQ(modal, first.data());
            if (normalise) {
                QTest::mouseClick(Find<QCheckBox>(modal, "chkNormalize"), Qt::LeftButton);
            }
            QTest::mouseClick(Find<QPushButton>(modal, "btnOK"), Qt::LeftButton);
        });
        EXPECT_EQ(Describe(qtUi.RunPrepareDialog("/packs/Kick.flac", 0)),
                  "normalise to -1.0 dBFS; fit");
    }
}

}  // namespace
}  // namespace brevik::test
