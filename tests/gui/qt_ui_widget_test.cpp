#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaProperty>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "gui/about_box.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/sound_player.h"
#include "gui/vastbank_dialog.h"
#include "gui/widget_test.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik::test {
namespace {

// What a message box showed, taken while it is open.
struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;

    // The box, or nullptr when the modal window is not a message box.
    QMessageBox* Take(QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return nullptr;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        return box;
    }
};

TEST(QtFileFilterTest, FiltersBecomeQtFilters) {
    struct Case {
        std::vector<FileFilter> filters;
        const char* qt;
    } cases[] = {
        {{{"WAV Files (*.wav)", {"*.wav"}},
          {"Binary u-Law Files (*.bin)", {"*.bin"}},
          {"Binary u-Law Files (*.obj)", {"*.obj"}}},
         "WAV Files (*.wav);;Binary u-Law Files (*.bin);;Binary u-Law Files (*.obj)"},
        // The description's patterns differ only in case: shown as they are.
        {{{"EPROM BIN Files (*.BIN)", {"*.bin"}}}, "EPROM BIN Files (*.BIN)"},
        {{{"Project Files (*.INI)", {"*.INI"}}}, "Project Files (*.INI)"},
        // Patterns the description does not show are added, blank-separated.
        {{{"Sounds", {"*.wav", "*.aif"}}}, "Sounds (*.wav *.aif)"},
        {{{"Images (*.img)", {"*.bin"}}}, "Images (*.img) (*.bin)"},
        {{{"Sound Files (*.wav *.aif)", {"*.wav", "*.aif"}}, {"All Files (*)", {"*"}}},
         "Sound Files (*.wav *.aif);;All Files (*)"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qt);
        EXPECT_EQ(QtFileFilter(c.filters).toStdString(), c.qt);
    }
}

enum class Close { Ok, Cancel, Escape, CloseBox };

TEST(QtUiTest, MessageBoxesHaveTheirButtonsAndIconAndAnswerAsAsked) {
    struct Case {
        const char* what;
        Buttons buttons;
        Icon icon;
        Close close;
        Answer answer;
        QMessageBox::Icon shownIcon;
        QMessageBox::StandardButtons shownButtons;
    } cases[] = {
        {"question, OK", Buttons::OkCancel, Icon::Warning, Close::Ok, Answer::Ok,
         QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel},
        {"question, Cancel", Buttons::OkCancel, Icon::Warning, Close::Cancel, Answer::Cancel,
         QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel},
        {"question, Esc", Buttons::OkCancel, Icon::Question, Close::Escape, Answer::Cancel,
         QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel},
        {"question, close box", Buttons::OkCancel, Icon::Question, Close::CloseBox, Answer::Cancel,
         QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel},
        {"notice, OK", Buttons::Ok, Icon::None, Close::Ok, Answer::Ok, QMessageBox::NoIcon,
         QMessageBox::Ok},
        {"notice, Esc", Buttons::Ok, Icon::None, Close::Escape, Answer::Ok, QMessageBox::NoIcon,
         QMessageBox::Ok},
        {"notice, close box", Buttons::Ok, Icon::Information, Close::CloseBox, Answer::Ok,
         QMessageBox::Information, QMessageBox::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QtUi ui;
        SeenBox seen;
        WhenModalOpens([&](QWidget* modal) {
            QMessageBox* box = seen.Take(modal);
            ASSERT_NE(box, nullptr);
            switch (c.close) {
                case Close::Ok:
                    box->button(QMessageBox::Ok)->click();
                    break;
                case Close::Cancel:
                    box->button(QMessageBox::Cancel)->click();
                    break;
                case Close::Escape:
                    QTest::keyClick(box, Qt::Key_Escape);
                    break;
                case Close::CloseBox:
                    box->close();
                    break;
            }
        });
        // Paths can hold what looks like markup; it is shown as typed.
        EXPECT_EQ(ui.ShowMessage("File <b>x</b>.wav\nnext line", "Caption", c.buttons, c.icon),
                  c.answer);
        EXPECT_EQ(seen.title.toStdString(), "Caption");
        EXPECT_EQ(seen.text.toStdString(), "File <b>x</b>.wav\nnext line");
        EXPECT_EQ(seen.icon, c.shownIcon);
        EXPECT_EQ(seen.buttons, c.shownButtons);
    }
}

// The offer to prepare a dropped sound: three buttons, Prepare the default; Esc and the close
// box are Cancel.
TEST(QtUiTest, PrepareOfferAnswersWithTheButtonChosen) {
    struct Case {
        const char* what;
        std::function<void(QMessageBox*)> close;
        Answer answer;
    } cases[] = {
        {"Prepare", [](QMessageBox* box) { box->buttons()[0]->click(); }, Answer::Prepare},
        {"Use As Is", [](QMessageBox* box) { box->buttons()[1]->click(); }, Answer::UseAsIs},
        {"Cancel", [](QMessageBox* box) { box->buttons()[2]->click(); }, Answer::Cancel},
        {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, Answer::Prepare},
        {"Esc", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, Answer::Cancel},
        {"close box", [](QMessageBox* box) { box->close(); }, Answer::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QtUi ui;
        QStringList texts;
        WhenModalOpens([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            // In the order they stand, left to right.
            QList<QAbstractButton*> buttons = box->buttons();
            std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            for (QAbstractButton* b : buttons) texts << b->text();
            ASSERT_EQ(buttons.size(), 3);
            c.close(box);
        });
        EXPECT_EQ(ui.ShowMessage("\"kick.aif\" is not ...", "Prepare Sound",
                                 Buttons::PrepareUseAsIsCancel, Icon::Question),
                  c.answer);
        EXPECT_EQ(texts, (QStringList{"Prepare", "Use As Is", "Cancel"}));
    }
}

// The questions of Balance Levels and the other tools: a text to confirm, one of a list. Their
// OK and Cancel are a button box in the platform's order; Return answers with what the field
// holds, Esc with nothing, wherever the focus is.
TEST(QtUiTest, AskedTextAndChoiceAnswerReturnWithTheFieldAndEscWithNothing) {
    struct Case {
        const char* what;
        bool choice;        // AskChoice, else AskText
        const char* typed;  // into the text field (replacing it); nullptr: as proposed
        int down;           // Down keys in the list
        bool onButton;      // the key goes to the button box's first button
        Qt::Key key;
        const char* answer;  // "": nothing
    } cases[] = {
        {"text as proposed", false, nullptr, 0, false, Qt::Key_Return, "/kits/Kit_balanced"},
        {"text typed", false, "/kits/loud", 0, false, Qt::Key_Return, "/kits/loud"},
        {"text typed, Enter", false, "-14", 0, false, Qt::Key_Enter, "-14"},
        {"text typed, Esc", false, "/kits/loud", 0, false, Qt::Key_Escape, ""},
        {"text, Esc on a button", false, nullptr, 0, true, Qt::Key_Escape, ""},
        {"choice as offered", true, nullptr, 0, false, Qt::Key_Return, "1"},
        {"choice moved down", true, nullptr, 2, false, Qt::Key_Return, "3"},
        {"choice moved, Esc", true, nullptr, 1, false, Qt::Key_Escape, ""},
        {"choice, Esc on a button", true, nullptr, 0, true, Qt::Key_Escape, ""},
    };
    const std::vector<std::string> items = {"Highest common level", "A loudness in LUFS",
                                            "Highest common level, sharp peaks limited",
                                            "A loudness in LUFS, sharp peaks limited"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QtUi ui;
        bool boxed = false;
        WhenModalOpens([&](QWidget* modal) {
            auto* box = modal->findChild<QDialogButtonBox*>();
            ASSERT_NE(box, nullptr);
            boxed = box->standardButtons() == (QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
            QWidget* field = c.choice ? static_cast<QWidget*>(modal->findChild<QComboBox*>())
                                      : modal->findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            field->setFocus(Qt::OtherFocusReason);
            if (c.typed) {
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(field, QString::fromLatin1(c.typed));
            }
            for (int i = 0; i < c.down; ++i) QTest::keyClick(field, Qt::Key_Down);
            QWidget* target = field;
            if (c.onButton) {
                target = box->buttons().value(0);
                target->setFocus(Qt::TabFocusReason);
            }
            QTest::keyClick(target, c.key);
        });
        std::string answer = "?";
        if (c.choice) {
            const std::optional<int> chosen = ui.AskChoice("Balance Levels", "Target:", items, 1);
            answer = chosen ? std::to_string(*chosen) : "";
        } else {
            answer = ui.AskText("Balance Levels",
                                "Folder for the balanced sounds:", "/kits/Kit_balanced")
                         .value_or("");
        }
        EXPECT_TRUE(boxed);
        EXPECT_EQ(answer, c.answer);
    }
}

// Tab goes from the field to the buttons in the order they stand, and back to the field.
TEST(QtUiTest, AskedTextAndChoiceTabFromTheFieldThroughTheButtons) {
    for (bool choice : {false, true}) {
        SCOPED_TRACE(choice ? "choice" : "text");
        QtUi ui;
        QList<QWidget*> visited, expected;
        WhenModalOpens([&](QWidget* modal) {
            QWidget* field = choice ? static_cast<QWidget*>(modal->findChild<QComboBox*>())
                                    : modal->findChild<QLineEdit*>();
            auto* box = modal->findChild<QDialogButtonBox*>();
            ASSERT_NE(field, nullptr);
            ASSERT_NE(box, nullptr);
            QList<QAbstractButton*> buttons = box->buttons();
            std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            expected = {field};
            for (QAbstractButton* b : buttons) expected << b;
            expected << field;
            field->setFocus(Qt::TabFocusReason);
            for (qsizetype i = 0; i < expected.size(); ++i) {
                visited << modal->focusWidget();
                QTest::keyClick(modal->focusWidget(), Qt::Key_Tab);
            }
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        if (choice) {
            EXPECT_EQ(ui.AskChoice("Balance Levels", "Target:", {"One", "Two"}, 0), std::nullopt);
        } else {
            EXPECT_EQ(ui.AskText("Balance Levels", "Folder:", "/kits"), std::nullopt);
        }
        EXPECT_EQ(visited, expected);
    }
}

// A long question wraps within a box of reading width and shows whole; a short one keeps the
// box at that width, so a proposed folder has room.
TEST(QtUiTest, AskedQuestionsWrapWithinAReadingWidth) {
    const std::string longQuestion =
        "Bring every sound to one loudness (EBU R128), with no peak above -0.3 dBFS. A few sharp "
        "peaks (a hi-hat's stick) can hold a sound, and with it the kit, down: a peak limiter "
        "may lower them. Target:";
    struct Case {
        const char* what;
        bool choice;
        std::string question;
    } cases[] = {
        {"long choice", true, longQuestion},
        {"long text", false, longQuestion},
        {"short text", false, "Folder:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QtUi ui;
        int width = 0;
        bool whole = false;
        WhenModalOpens([&](QWidget* modal) {
            width = modal->width();
            auto* label = modal->findChild<QLabel*>();
            ASSERT_NE(label, nullptr);
            whole = label->width() <= modal->width() &&
                    label->height() >= label->heightForWidth(label->width()) &&
                    label->text().toStdString() == c.question;
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        if (c.choice) {
            ui.AskChoice("Balance Levels", c.question, {"Highest common level"}, 0);
        } else {
            ui.AskText("Balance Levels", c.question, "/kits");
        }
        EXPECT_GE(width, 520);
        EXPECT_LE(width, 640);
        EXPECT_TRUE(whole);
    }
}

TEST(QtUiTest, ErrorReportIsACriticalBoxCaptionedBrevik) {
    QtUi ui;
    SeenBox seen;
    WhenModalOpens([&](QWidget* modal) {
        QMessageBox* box = seen.Take(modal);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Ok)->click();
    });
    ui.ReportError("Unable to write to /x/Brevik.ini");
    EXPECT_EQ(seen.title.toStdString(), "Brevik");
    EXPECT_EQ(seen.text.toStdString(), "Unable to write to /x/Brevik.ini");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

struct SeenDialog {
    QString title;
    QStringList filters;
    QString directory;
    QStringList selected;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    bool confirmsOverwrite = true;
    QString defaultSuffix;
};

SeenDialog Look(QFileDialog* dialog) {
    return {dialog->windowTitle(),
            dialog->nameFilters(),
            dialog->directory().absolutePath(),
            dialog->selectedFiles(),
            dialog->acceptMode(),
            dialog->fileMode(),
            !dialog->testOption(QFileDialog::DontConfirmOverwrite),
            dialog->defaultSuffix()};
}

// A save dialog proposes its name in its folder and takes it without asking, even over an
// existing file: the commands ask themselves.
TEST(QtUiTest, SaveDialogProposesItsNameAndNeverAsksBeforeOverwriting) {
    TempDir folder;
    WriteText(folder / "MyR100EPROM.BIN", "old");
    QtUi ui;
    SeenDialog seen;
    WhenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        seen = Look(dialog);
        static_cast<QDialog*>(dialog)->accept();  // as the Open or Save button does
    });
    const auto chosen = ui.RunFileDialog({FileDialog::SaveBINFile,
                                          true,
                                          "Choose name for 27C400 BIN file",
                                          {{"EPROM BIN Files (*.BIN)", {"*.BIN"}}},
                                          folder.path(),
                                          "MyR100EPROM.BIN"});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, folder / "MyR100EPROM.BIN");
    EXPECT_EQ(seen.title.toStdString(), "Choose name for 27C400 BIN file");
    EXPECT_EQ(seen.filters, QStringList{"EPROM BIN Files (*.BIN)"});
    EXPECT_EQ(seen.directory.toStdString(), folder.path());
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptSave);
    EXPECT_FALSE(seen.confirmsOverwrite);
    EXPECT_TRUE(seen.defaultSuffix.isEmpty());
}

TEST(QtUiTest, OpenDialogTakesATypedNameOfAFileThatDoesNotExist) {
    TempDir folder;
    QtUi ui;
    SeenDialog seen;
    WhenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        seen = Look(dialog);
        dialog->selectFile(QStringLiteral("typed.wav"));
        static_cast<QDialog*>(dialog)->accept();  // as the Open or Save button does
    });
    const auto chosen = ui.RunFileDialog({FileDialog::OpenInstr,
                                          false,
                                          "Select WAV File",
                                          {{"WAV Files (*.wav)", {"*.wav"}},
                                           {"Binary u-Law Files (*.bin)", {"*.bin"}},
                                           {"Binary u-Law Files (*.obj)", {"*.obj"}}},
                                          folder.path(),
                                          ""});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, folder / "typed.wav");
    EXPECT_EQ(seen.title.toStdString(), "Select WAV File");
    EXPECT_EQ(seen.filters, (QStringList{"WAV Files (*.wav)", "Binary u-Law Files (*.bin)",
                                         "Binary u-Law Files (*.obj)"}));
    EXPECT_EQ(seen.directory.toStdString(), folder.path());
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen.fileMode, QFileDialog::AnyFile);
    EXPECT_TRUE(seen.defaultSuffix.isEmpty());
}

TEST(QtUiTest, CancelledFileDialogGivesNothing) {
    TempDir folder;
    QtUi ui;
    WhenModalOpens([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_FALSE(
        ui.RunFileDialog(
              {FileDialog::OpenBIN, false, "t", {{"BIN (*.bin)", {"*.bin"}}}, folder.path(), ""})
            .has_value());
}

TEST(QtUiTest, BusyShowsTheHourglassUntilItEnds) {
    QtUi ui;
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ui.BeginBusy();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui.EndBusy();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A launcher would report success for anything; what is not a file fails before it starts.
TEST(QtUiTest, DocumentThatIsNotAFileIsNotOpened) {
    TempDir folder;
    QtUi ui;
    EXPECT_FALSE(ui.OpenDocument(folder / "Brevik.pdf"));
    EXPECT_FALSE(ui.OpenDocument(folder.path()));
}

#ifdef Q_OS_LINUX
// PATH as given for as long as it lives.
class PathSetTo {
  public:
    explicit PathSetTo(const std::string& path) : old_(qgetenv("PATH")) {
        qputenv("PATH", QByteArray::fromStdString(path));
    }
    ~PathSetTo() { qputenv("PATH", old_); }
    PathSetTo(const PathSetTo&) = delete;
    PathSetTo& operator=(const PathSetTo&) = delete;

  private:
    QByteArray old_;
};

// A fake xdg-open in `folder` that runs `body`, first on PATH.
std::unique_ptr<PathSetTo> FakeOpener(const TempDir& folder, const std::string& body) {
    const std::string script = folder / "xdg-open";
    WriteText(script, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(QString::fromStdString(script),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return std::make_unique<PathSetTo>(folder.path() + ":/usr/bin:/bin");
}

// What the fake opener notes once it has run: its process id, then the file it was given.
constexpr const char* kNoteTaken =
    R"(printf '%s\n' "$$" "$1" > "$0.part" && mv "$0.part" "$0.took")";

// The desktop's opener says by its exit status whether a program took the file; as on a
// machine without a PDF viewer, where xdg-open exits with 3, the document is not opened.
TEST(QtUiTest, DocumentIsOpenedOnlyWhenTheOpenerSaysAProgramTookIt) {
    TempDir documents;
    const std::string document = documents / "Brevik.pdf";
    WriteText(document, "%PDF-1.4\n");
    const struct {
        const char* what;
        const char* opener;  // nullptr: no xdg-open on PATH at all
        bool opened;
    } cases[] = {
        {"a program took it", "exit 0", true},
        {"no program opens its type", "exit 3", false},
        {"the opener crashed", "ulimit -c 0; kill -SEGV $$", false},
        {"no opener", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir bin;
        const auto path = c.opener ? FakeOpener(bin, std::string(kNoteTaken) + "\n" + c.opener)
                                   : std::make_unique<PathSetTo>(bin.path());
        QtUi ui;
        EXPECT_EQ(ui.OpenDocument(document), c.opened);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the hourglass is gone
        if (c.opener) {
            // The opener was given the document itself.
            const std::string took = ReadText(bin / "xdg-open.took");
            EXPECT_EQ(took.substr(took.find('\n') + 1), document + "\n");
        }
    }
}

// Some openers wait for the viewer to close. One still running after the wait counts as
// opened, and it runs to its end, not killed, and is reaped then (no zombie).
TEST(QtUiTest, AnOpenerStillRunningAfterTheWaitCountsAsOpenedAndRunsToItsEnd) {
    TempDir documents;
    const std::string document = documents / "Brevik.pdf";
    WriteText(document, "%PDF-1.4\n");
    TempDir bin;
    const auto path = FakeOpener(bin, std::string("sleep 1\n") + kNoteTaken);
    QtUi ui;
    ui.SetOpenerWait(200);
    EXPECT_TRUE(ui.OpenDocument(document));
    EXPECT_FALSE(Exists(bin / "xdg-open.took"));  // back before the opener ended
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    ASSERT_TRUE(QTest::qWaitFor([&] { return Exists(bin / "xdg-open.took"); }, 10000));
    const std::string took = ReadText(bin / "xdg-open.took");
    const std::string pid = took.substr(0, took.find('\n'));
    EXPECT_EQ(took.substr(took.find('\n') + 1), document + "\n");
    // A zombie keeps its /proc entry until its parent reaps it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Exists("/proc/" + pid); }, 10000)) << pid;
}
#endif

// In the program QtUi shows the main window's 27C160 dialog modally and the command closes it;
// the bank boxes the commands see are the dialog's.
TEST(QtUiTest, ShowsAndClosesTheVastbankDialogAndReadsItsBanks) {
    TempDir documents;
    QtUi ui;
    TForm1 window(ui, documents.path(), "/");
    ui.SetMainWindow(window);
    TVastbankForm* vastbank = &window.VastbankForm();
    window.show();

    window.State().ui.view.SetBankText(3, "/images/kit.bin");
    EXPECT_EQ(Find<QLineEdit>(vastbank, "edBank3")->text().toStdString(), "/images/kit.bin");
    EXPECT_EQ(window.State().ui.view.BankText(3), "/images/kit.bin");

    bool shownModally = false;
    WhenModalOpens([&](QWidget* modal) {
        shownModally = modal == vastbank;
        window.State().ui.dialogs.CloseVastbankDialog();
    });
    window.State().ui.dialogs.ShowVastbankDialog();
    EXPECT_TRUE(shownModally);
    EXPECT_FALSE(vastbank->isVisible());
    EXPECT_EQ(vastbank->result(), QDialog::Accepted);
}

// The player comes from its module on the first Play: a QSoundEffect, driven through its
// meta-object; where no folder holds the module there is none, and Play stays silent.
TEST(SoundPlayerTest, LoadsFromTheFirstFolderThatHoldsTheModule) {
    TempDir empty;
    const QString nowhere = QString::fromStdString(empty.path());
    EXPECT_EQ(LoadSoundPlayer({nowhere}), nullptr);

    std::unique_ptr<QObject> player = LoadSoundPlayer({nowhere, QStringLiteral(BREVIK_PLAYER_DIR)});
    ASSERT_NE(player, nullptr);
    const QMetaObject* meta = player->metaObject();
    EXPECT_STREQ(meta->className(), "QSoundEffect");
    // Setting a sound starts loading it on a thread of Qt's; what PlaySound relies on is that
    // the property takes a URL and the two slots exist.
    const QMetaProperty source = meta->property(meta->indexOfProperty("source"));
    ASSERT_TRUE(source.isValid());
    EXPECT_TRUE(source.isWritable());
    EXPECT_EQ(source.metaType(), QMetaType::fromType<QUrl>());
    EXPECT_TRUE(QMetaObject::invokeMethod(player.get(), "stop"));
    EXPECT_TRUE(QMetaObject::invokeMethod(player.get(), "play"));
}

// Every Play gives the player the file as it is at that moment, under a name it has not seen:
// the sound effect would otherwise play what it loaded for that name before.
TEST(SoundPlayerTest, EveryPlayPlaysTheFileAsItIsNow) {
    TempDir dir;
    SoundPlayback playback([] { return LoadSoundPlayer({QStringLiteral(BREVIK_PLAYER_DIR)}); });
    // Qt loads a sound on a thread of its own; each load is let end before the next Play, so
    // none is left running when the test ends (a busy machine would otherwise end the test
    // with a load in flight, which the leak checker reports).
    auto settle = [&] {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return playback.Player()->property("status").toInt() != 1; }, 5000));
    };
    auto played = [&] {
        settle();
        return playback.Player()->property("source").toUrl();
    };
    const std::string kick = dir / "kick.wav";

    test::WriteRampWav(kick, 100);
    playback.Play(QString::fromStdString(kick));
    ASSERT_NE(playback.Player(), nullptr);
    const QUrl first = played();
    ASSERT_TRUE(first.isLocalFile());
    EXPECT_EQ(test::ReadBytes(first.toLocalFile().toStdString()), test::ReadBytes(kick));

    // The file changes (a new import over it); Play plays the new sound.
    test::WriteRampWav(kick, 300);
    playback.Play(QString::fromStdString(kick));
    const QUrl second = played();
    EXPECT_NE(second, first);
    EXPECT_EQ(test::ReadBytes(second.toLocalFile().toStdString()), test::ReadBytes(kick));
    EXPECT_FALSE(QFile::exists(first.toLocalFile()));  // one copy at a time

    // A file that is not there plays nothing; once it is made, it plays.
    const std::string later = dir / "later.wav";
    playback.Play(QString::fromStdString(later));
    EXPECT_TRUE(played().isEmpty());
    test::WriteRampWav(later, 50);
    playback.Play(QString::fromStdString(later));
    EXPECT_EQ(test::ReadBytes(played().toLocalFile().toStdString()), test::ReadBytes(later));
    settle();
}

// The About box is made on its first showing, as a window of the main window, and kept.
TEST(QtUiTest, AboutBoxIsMadeOnceOverTheMainWindow) {
    TempDir documents;
    QtUi ui;
    TForm1 window(ui, documents.path(), "/");
    ui.SetMainWindow(window);
    window.show();
    EXPECT_EQ(window.findChild<TAboutForm*>(), nullptr);
    std::vector<QPointer<QWidget>> shown;
    for (int showing = 0; showing < 2; ++showing) {
        WhenModalOpens([&](QWidget* modal) {
            shown.emplace_back(modal);
            QTest::mouseClick(Find<QPushButton>(modal, "OK"), Qt::LeftButton);
        });
        ui.ShowAboutBox();
    }
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_NE(qobject_cast<TAboutForm*>(shown[0].data()), nullptr);
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_EQ(shown[0]->parentWidget(), &window);
    EXPECT_FALSE(shown[0]->isVisible());
}

}  // namespace
}  // namespace brevik::test
