#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "core/eprom/slot_table.h"
#include "core/project/project_file.h"
#include "gui/main_window.h"
#include "gui/slot_overview_window.h"
#include "gui/startup_style.h"
#include "gui/widget_test.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace brevik::test {
namespace {

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<TForm1>(ui, documents.path(), program.path() + "/");
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { ui.ExpectScriptUsedUp(); }

    template <typename T = QWidget>
    T* Control(const QString& name) {
        return Find<T>(window.get(), name);
    }
    QLabel* Status() { return Control<QLabel>("StatusBar1"); }
    QScrollBar* ScrollBar() { return Control<QScrollArea>("ScrollBox1")->verticalScrollBar(); }
    void Trigger(const char* action) { Control<QAction>(action)->trigger(); }
    static QString Key(int slot) {
        return QString::fromLatin1(SlotTable[slot].Key.data(),
                                   static_cast<qsizetype>(SlotTable[slot].Key.size()));
    }

    TempDir documents;
    TempDir program;
    ScriptedUi ui;
    std::unique_ptr<TForm1> window;
};

// ------------------------------------------------------------------------------------------
// Layout

TEST_F(MainWindowTest, TitleAndClientAreaAreFixed) {
    EXPECT_EQ(window->windowTitle().toStdString(),
              "Talvero  Brevik  --  Kawai R100/R50 BIN File EPROM Builder");
    EXPECT_EQ(window->centralWidget()->size(), QSize(821, 646));
}

struct Placed {
    const char* name;
    const char* parent;
    QRect geometry;    // a zero size: only the position is fixed (the label fits its text)
    const char* text;  // nullptr: not checked
};

TEST_F(MainWindowTest, ControlsSitWhereTheLayoutPutsThem) {
    const Placed cases[] = {
        {"ScrollBox1", "ClientArea", {16, 12, 785, 473}, nullptr},
        {"NumberStrip", "ClientArea", {59, 500, 680, 22}, nullptr},
        {"KeyMap", "ClientArea", {54, 524, 693, 101}, nullptr},
        {"StatusBar1", "ClientArea", {0, 627, 821, 19}, nullptr},
        {"ScrollBox1Content", "qt_scrollarea_viewport", {0, 0, 764, 1417}, nullptr},
        // Panels 1, 4 and 8: their y is 16 + 176 (n - 1).
        {"Panel1", "ScrollBox1Content", {12, 16, 740, 156}, nullptr},
        {"Panel4", "ScrollBox1Content", {12, 544, 740, 156}, nullptr},
        {"Panel8", "ScrollBox1Content", {12, 1248, 740, 156}, nullptr},
        // First row of panel 1.
        {"lblCaptionBD1", "Panel1", {16, 16, 0, 0}, "Bass Drum 1"},
        {"lblCapacityBD1", "Panel1", {16, 33, 0, 0}, "[8,192 bytes]"},
        {"edBD1", "Panel1", {96, 20, 500, 21}, ""},
        {"gaugeBD1", "Panel1", {97, 41, 498, 3}, nullptr},
        {"btnBrowseBD1", "Panel1", {607, 18, 48, 25}, "Browse"},
        {"btnPlayBD1", "Panel1", {661, 18, 48, 25}, "Play"},
        {"lblRemoveBD1", "Panel1", {714, 21, 17, 16}, " X "},
        // Second row of panel 5: 48 lower.
        {"lblCaptionCong", "Panel5", {16, 64, 0, 0}, "Conga"},
        {"lblCapacityCong", "Panel5", {16, 81, 0, 0}, "[14,336 bytes]"},
        {"edCong", "Panel5", {96, 68, 500, 21}, ""},
        {"gaugeCong", "Panel5", {97, 89, 498, 3}, nullptr},
        {"btnBrowseCong", "Panel5", {607, 66, 48, 25}, "Browse"},
        {"btnPlayCong", "Panel5", {661, 66, 48, 25}, "Play"},
        {"lblRemoveCong", "Panel5", {714, 69, 17, 16}, " X "},
        // Third row of panel 8: 96 lower.
        {"lblCaptionChna", "Panel8", {16, 112, 0, 0}, "China"},
        {"lblCapacityChna", "Panel8", {16, 129, 0, 0}, "[32,768 bytes]"},
        {"edChna", "Panel8", {96, 116, 500, 21}, ""},
        {"gaugeChna", "Panel8", {97, 137, 498, 3}, nullptr},
        {"btnBrowseChna", "Panel8", {607, 114, 48, 25}, "Browse"},
        {"btnPlayChna", "Panel8", {661, 114, 48, 25}, "Play"},
        {"lblRemoveChna", "Panel8", {714, 117, 17, 16}, " X "},
        // Screen order is not image order: Claves is the last row of panel 7.
        {"edClvs", "Panel7", {96, 116, 500, 21}, ""},
        {"lblCaptionHHCL", "Panel6", {16, 16, 0, 0}, "Hi Hat Closed"},
        // Number strip digits.
        {"lblNumber1", "NumberStrip", {16, 5, 0, 0}, "1"},
        {"lblNumber4", "NumberStrip", {286, 5, 0, 0}, "4"},
        {"lblNumber8", "NumberStrip", {642, 5, 0, 0}, "8"},
        // Key map: column x 10, 98, 187, 276, 365, 454, 543, 632; row y 15, 42, 70.
        {"lblBD1", "KeyMap", {10, 15, 0, 0}, "BD1"},
        {"lblTomM", "KeyMap", {276, 15, 0, 0}, "TOM MID"},
        {"lblCowb", "KeyMap", {187, 42, 0, 0}, "COWBELL"},
        {"lblHHOP", "KeyMap", {454, 42, 0, 0}, "HH OPEN"},
        {"lblTamb", "KeyMap", {365, 70, 0, 0}, "TAMBOURINE"},
        {"lblChna", "KeyMap", {632, 70, 0, 0}, "CHINA"},
        {"KeyMapRule1", "KeyMap", {5, 10, 680, 2}, nullptr},
        {"KeyMapRule4", "KeyMap", {5, 89, 680, 2}, nullptr},
    };
    for (const Placed& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = Control(c.name);
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName().toStdString(), c.parent);
        if (c.geometry.isEmpty()) {
            EXPECT_EQ(w->pos(), c.geometry.topLeft());
        } else {
            EXPECT_EQ(w->geometry(), c.geometry);
        }
        if (c.text) {
            QString text;
            if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
            if (auto* edit = qobject_cast<QLineEdit*>(w)) text = edit->text();
            if (auto* button = qobject_cast<QPushButton*>(w)) text = button->text();
            EXPECT_EQ(text.toStdString(), c.text);
        }
    }
}

TEST_F(MainWindowTest, EveryLabelShowsAllOfItsText) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    }
    // Each caption ends before its edit box begins.
    for (int i = 0; i < SlotCount; ++i) {
        SCOPED_TRACE(Key(i).toStdString());
        const int editLeft = Control("ed" + Key(i))->x();
        EXPECT_LT(Control("lblCaption" + Key(i))->geometry().right(), editLeft);
        EXPECT_LT(Control("lblCapacity" + Key(i))->geometry().right(), editLeft);
    }
}

TEST_F(MainWindowTest, FontsAreTahomaOrItsStandInAtTheirPixelSizes) {
    struct Case {
        const char* name;
        int pixels;
        bool bold;
        bool italic;
    } cases[] = {
        {"edBD1", 11, false, false},          {"lblCaptionBD1", 11, true, false},
        {"lblCapacityBD1", 11, false, false}, {"btnBrowseBD1", 11, false, false},
        {"lblRemoveBD1", 13, true, true},     {"lblNumber1", 11, true, false},
        {"lblBD1", 11, true, false},          {"StatusBar1", 11, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QFontInfo info(Control(c.name)->font());
        // Qt's own default (DejaVu Sans) runs wider and would cut the fixed-width texts.
        EXPECT_TRUE(info.family() == "Tahoma" || info.family() == "Liberation Sans")
            << info.family().toStdString();
        EXPECT_EQ(info.pixelSize(), c.pixels);
        EXPECT_EQ(info.bold(), c.bold);
        EXPECT_EQ(info.italic(), c.italic);
    }
    EXPECT_EQ(Control("lblRemoveBD1")->toolTip().toStdString(), "Remove");
}

// Colours as the window is painted, sampled at points clear of any text or control.
TEST_F(MainWindowTest, RegionsAreDrawnInTheirColours) {
    const QImage client = window->centralWidget()->grab().toImage();
    const QPoint content = Control("ScrollBox1Content")->mapTo(window->centralWidget(), QPoint());
    struct Case {
        const char* where;
        QPoint at;
        QColor colour;
    } cases[] = {
        {"client background", {5, 5}, QColor(128, 128, 128)},
        {"slot area left of the panels", content + QPoint(5, 100), Qt::white},
        {"panel 1", content + QPoint(400, 16 + 150), QColor(166, 202, 240)},
        {"panel 2", content + QPoint(400, 192 + 150), QColor(192, 192, 192)},
        {"number strip", {59 + 60, 500 + 11}, QColor(255, 115, 49)},
        {"key map", {54 + 300, 524 + 96}, QColor(128, 128, 128)},
        {"status bar", {810, 627 + 9}, Qt::white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(client.pixelColor(c.at).rgb(), c.colour.rgb());
    }
    // Panel 3 is money green; scrolled into view first.
    ScrollBar()->setValue(368);
    const QImage scrolled = window->centralWidget()->grab().toImage();
    EXPECT_EQ(scrolled.pixelColor(content + QPoint(400, 150)).rgb(), QColor(192, 220, 192).rgb());
    // The rule lines stand out from the key map's grey.
    EXPECT_NE(client.pixelColor(54 + 300, 524 + 10).rgb(), QColor(128, 128, 128).rgb());
}

// The arrows at both ends of the slot area's scroll bar are drawn dark on the light bar, not in
// the white of the texts on the grey client area.
TEST_F(MainWindowTest, ScrollBarArrowsStandOut) {
    const QImage bar = ScrollBar()->grab().toImage();
    const int side = bar.width();
    for (int top : {0, bar.height() - side}) {
        SCOPED_TRACE(top);
        int dark = 0;  // in the middle of the button, clear of its frame
        for (int y = top + side / 4; y < top + side - side / 4; ++y) {
            for (int x = side / 4; x < side - side / 4; ++x) {
                if (bar.pixelColor(x, y).lightness() < 100) ++dark;
            }
        }
        EXPECT_GE(dark, 4);
    }
}

TEST_F(MainWindowTest, ResizingMovesNothing) {
    auto snapshot = [&] {
        std::map<QString, QRect> places;
        for (QWidget* w : window->centralWidget()->findChildren<QWidget*>()) {
            if (!w->objectName().isEmpty()) {
                places[w->objectName()] = QRect(w->mapTo(window.get(), QPoint()), w->size());
            }
        }
        return places;
    };
    const auto before = snapshot();
    ASSERT_GT(before.size(), 24u * 5);
    for (QSize size : {QSize(400, 300), QSize(1400, 1000), QSize(821, 680)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(snapshot(), before);
    }
}

// ------------------------------------------------------------------------------------------
// Menus

TEST_F(MainWindowTest, MenusHoldTheirItemsInOrder) {
    struct Item {
        const char* name;  // nullptr: a separator
        const char* caption;
        const char* hint;
    };
    const std::vector<Item> file = {
        {"mnuOpenProject", "Open Project File", ""},
        {"mnuSaveProject", "Save Project File", ""},
        {"mnuNewProject", "New Project (Remove All WAVs)", ""},
        {nullptr, "", ""},
        {"mnuCreateBINFile", "Create BIN File for 27C400 EPROM",
         "Compile 24 sounds into 27C400 BIN file"},
        {"mnuCreateWAVFile", "Convert 27C400 EPROM BIN File to multi-WAV file",
         "Create 24-sound WAV file (great for checking levels)"},
        {nullptr, "", ""},
        {"mnuCreateVastbankBinFile", "Create \"Vastbank\" BIN File (27C160)", ""},
        {nullptr, "", ""},
        {"mnuExit", "Exit", ""},
    };
    const std::vector<Item> tools = {
        {"mnuPrepareSound", "Prepare Sound for Slot...",
         "Make a slot sound from a sound file of any format"},
        {"mnuSlotOverview", "Slot Overview", "See the 24 slots as the EPROM will hold them"},
        {"mnuBalanceLevels", "Balance Levels...",
         "Make every sound equally loud (EBU R128), as new files in a folder"},
        {"mnuUndoBalance", "Undo Balance",
         "Put the slots back as they were before the last Balance Levels"},
        {"mnuEncoding", "Encoding...",
         "How the samples become the EPROM's codes, saved with the project"},
        {nullptr, "", ""},
        {"mnuOpenImageForEditing", "Open EPROM Image for Editing...",
         "Open an image as 24 slot sounds and a project, without loss"},
        {"mnuExportForProgrammer", "Export for Programmer...",
         "Write an image byte-swapped, as Intel HEX or as S-records, with its checksums"},
        {nullptr, "", ""},
        {"mnuKitAudition", "Kit Audition...",
         "Hear the 24 sounds play a drum pattern as the EPROM will hold them"},
        {"mnuImportKit", "Import Kit...",
         "Make a Hydrogen drumkit, an SFZ file or a folder of sounds into slot sounds and a "
         "project"},
    };
    const std::vector<Item> help = {
        {"mnuAbout", "About", ""},
        {"mnuUserManualPDF", "User Manual PDF", ""},
        {nullptr, "", ""},
        {"mnuInstallR50LindenBoardPDF", "Install R50 Linden Board PDF", ""},
        {"mnuInstallLindenBoardPDF", "Install R100 Linden Board PDF", ""},
        {"mnuInstallAspenBoardPDF", "Install R100 Aspen Board PDF", ""},
    };
    QMenuBar* bar = Control<QMenuBar>("MainMenu1");
    ASSERT_EQ(bar, window->menuBar());
    const QList<QAction*> menus = bar->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text().toStdString(), "File");
    EXPECT_EQ(menus[1]->text().toStdString(), "Tools");
    EXPECT_EQ(menus[1]->menu()->objectName().toStdString(), "mnuTools");
    EXPECT_EQ(menus[2]->text().toStdString(), "Help");
    const std::vector<Item>* expectedMenus[] = {&file, &tools, &help};
    for (int m = 0; m < 3; ++m) {
        const std::vector<Item>& expected = *expectedMenus[m];
        const QList<QAction*> items = menus[m]->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const QAction* a = items[static_cast<qsizetype>(i)];
            SCOPED_TRACE(i);
            EXPECT_EQ(a->isSeparator(), expected[i].name == nullptr);
            if (!expected[i].name) continue;
            EXPECT_EQ(a->objectName().toStdString(), expected[i].name);
            EXPECT_EQ(a->text().toStdString(), expected[i].caption);
            EXPECT_EQ(a->statusTip().toStdString(), expected[i].hint);
            EXPECT_TRUE(a->shortcut().isEmpty());
        }
    }
}

// A menu entry as the manual names it: no mnemonic ampersand, no trailing ellipsis.
std::string ManualCaption(const QAction* action) {
    QString caption;
    const QString text = action->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') caption += u'&';
            ++i;
            if (i < text.size() && text[i] != u'&') caption += text[i];
            continue;
        }
        caption += text[i];
    }
    caption = caption.trimmed();
    for (const QString& ellipsis : {QStringLiteral("..."), QStringLiteral("\u2026")}) {
        if (caption.endsWith(ellipsis)) caption.chop(ellipsis.size());
    }
    return caption.trimmed().toStdString();
}

// The entries of a menu and of the menus under it.
void CollectEntries(const QMenu* menu, std::vector<const QAction*>& entries) {
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        if (action->menu()) {
            CollectEntries(action->menu(), entries);
        } else {
            entries.push_back(action);
        }
    }
}

TEST(ManualCaption, DropsTheMnemonicAndTheEllipsis) {
    struct Case {
        const char* text;
        const char* caption;
    } cases[] = {
        {"&Open Project File", "Open Project File"},
        {"Kit &Audition...", "Kit Audition"},
        {"Save && Quit\u2026", "Save & Quit"},
        {"Create \"Vastbank\" BIN File (27C160)", "Create \"Vastbank\" BIN File (27C160)"},
    };
    for (const Case& c : cases) {
        QAction action(QString::fromUtf8(c.text));
        EXPECT_EQ(ManualCaption(&action), c.caption) << c.text;
    }
}

// Every entry of the menu bar and of a slot row's menu is explained in the user manual; the
// failure lists the entries it lacks.
TEST_F(MainWindowTest, TheManualCoversEveryMenuEntry) {
    const std::string manual = ReadText(BREVIK_MANUAL_PATH);
    ASSERT_FALSE(manual.empty());
    std::vector<const QAction*> entries;
    for (const QAction* top : window->menuBar()->actions()) {
        if (top->menu()) CollectEntries(top->menu(), entries);
    }
    CollectEntries(Control<QMenu>("RowMenu"), entries);
    std::string missing;
    for (const QAction* entry : entries) {
        const std::string caption = ManualCaption(entry);
        if (manual.find(caption) == std::string::npos) missing += "\n  \"" + caption + "\"";
    }
    EXPECT_TRUE(missing.empty()) << "docs/manual.md does not mention these menu entries:"
                                 << missing;
    // The walk reached every menu: the last entry of each of the bar's and the row's.
    std::vector<std::string> names;
    for (const QAction* entry : entries) names.push_back(entry->objectName().toStdString());
    for (const char* last :
         {"mnuExit", "mnuKitAudition", "mnuInstallAspenBoardPDF", "mnuRowPlayAsEncoded"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), last), names.end()) << last;
    }
}

// The menu bar's overflow arrow is read when first drawn; it must still be the style's own.
TEST_F(MainWindowTest, MenuBarOverflowArrowIsTheStylesPicture) {
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    auto* arrow =
        window->menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(arrow, nullptr);
    const QImage expected = style->baseStyle()
                                ->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)
                                .pixmap(16, 16)
                                .toImage();
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(arrow->icon().pixmap(16, 16).toImage(), expected);
    EXPECT_EQ(arrow->icon().actualSize(QSize(16, 16)), expected.size());
}

// The start-up style wraps the style the application chose (-style, QT_STYLE_OVERRIDE or the
// desktop's), never a fixed one.
TEST(StartupStyleTest, WrapsTheStyleTheApplicationChose) {
    const QString before = qobject_cast<QProxyStyle*>(QApplication::style())->baseStyle()->name();
    QApplication::setStyle(QStringLiteral("Windows"));
    InstallStartupStyle();
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name().toLower(), QStringLiteral("windows"));
    // Back to what the other tests run under.
    QApplication::setStyle(before);
    InstallStartupStyle();
    EXPECT_EQ(qobject_cast<QProxyStyle*>(QApplication::style())->baseStyle()->name(), before);
}

TEST_F(MainWindowTest, MenuCommandsOpenTheirOwnFileDialogs) {
    struct Case {
        const char* action;
        FileDialog dialog;
        const char* title;
        std::vector<Exchange> after;  // what a cancelled dialog leads to
    } cases[] = {
        {"mnuOpenProject", FileDialog::OpenProject, "Load WAV Titles from Project File", {}},
        {"mnuSaveProject", FileDialog::SaveProject, "Save WAV Titles to Project File", {}},
        {"mnuCreateBINFile",
         FileDialog::SaveBINFile,
         "Choose name for 27C400 BIN file",
         {Expect::Message{"Operation cancelled by user.", "Brevik Create Bin File"}}},
        {"mnuCreateWAVFile",
         FileDialog::OpenBIN,
         "Choose 27C400 BIN File to convert to WAV",
         {Expect::Message{"Operation cancelled by user.", "Brevik Bin to WAV"}}},
        {"mnuOpenImageForEditing",
         FileDialog::OpenImageForEditing,
         "Choose EPROM Image to Open for Editing",
         {}},
        {"mnuExportForProgrammer",
         FileDialog::OpenImageForExport,
         "Choose EPROM Image to Export for a Programmer",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ui.Script({Expect::FileDialog{c.dialog, std::nullopt}});
        ui.Script(c.after);
        Trigger(c.action);
        ui.ExpectScriptUsedUp();
        EXPECT_EQ(ui.fileDialogs.back().title, c.title);
    }
}

TEST_F(MainWindowTest, NewProjectEmptiesEverySlotBox) {
    for (const char* name : {"edBD1", "edTimb", "edChna"}) {
        Control<QLineEdit>(name)->setText("/sounds/x.wav");
    }
    Trigger("mnuNewProject");
    for (QLineEdit* edit : window->centralWidget()->findChildren<QLineEdit*>()) {
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, HelpItemsOpenTheirDocumentsFromTheProgramFolder) {
    const std::pair<const char*, const char*> itemsAndDocuments[] = {
        {"mnuUserManualPDF", "Brevik.pdf"},
        {"mnuInstallR50LindenBoardPDF", "R50_Linden_Install.pdf"},
        {"mnuInstallLindenBoardPDF", "R100_Linden_Install.pdf"},
        {"mnuInstallAspenBoardPDF", "R100_Aspen_Install.pdf"},
    };
    for (const auto& [action, document] : itemsAndDocuments) {
        SCOPED_TRACE(action);
        // Missing: the item's own message.
        ui.messages.clear();
        Trigger(action);
        EXPECT_TRUE(ui.documents.empty());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0],
                  (Message{std::string("ERROR: Could not find the file \"") + document + "\".",
                           "Brevik Help", Buttons::Ok, Icon::None}));
        // Present: handed to the viewer.
        WriteText(program / document, "%PDF-1.4\n");
        ui.messages.clear();
        Trigger(action);
        EXPECT_TRUE(ui.messages.empty());
        ASSERT_EQ(ui.documents.size(), 1u);
        EXPECT_EQ(ui.documents[0], program / document);
        ui.documents.clear();
    }
}

// Installed, the program is <prefix>/bin/brevik and its manual <prefix>/share/brevik/Brevik.pdf:
// Help > User Manual PDF opens that one, with nothing beside the executable.
TEST(InstalledMainWindow, UserManualOpensFromTheDataFolder) {
    TempDir prefix;
    TempDir documents;
    for (const char* folder : {"bin", "share", "share/brevik"}) MakeFolder(prefix / folder);
    WriteText(prefix / "share/brevik/Brevik.pdf", "%PDF-1.4\n");
    ScriptedUi ui;
    TForm1 window(ui, documents.path(), prefix / "bin/");
    Find<QAction>(&window, "mnuUserManualPDF")->trigger();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.documents, std::vector<std::string>{prefix / "share/brevik/Brevik.pdf"});
    ui.ExpectScriptUsedUp();
}

TEST_F(MainWindowTest, AboutShowsTheAboutBox) {
    Trigger("mnuAbout");
    EXPECT_EQ(ui.aboutShown, 1);
}

TEST_F(MainWindowTest, ExitClosesAtOnceEvenWithUnsavedSlots) {
    Control<QLineEdit>("edSD2")->setText("/sounds/snare.wav");
    Trigger("mnuExit");
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.fileDialogs.empty());
}

// ------------------------------------------------------------------------------------------
// Start-up and the slot commands

TEST_F(MainWindowTest, StartUpShowsTheWorkingFolderInTheStatusBar) {
    EXPECT_EQ(Status()->text().toStdString(),
              "User's Document Path: " + documents.path() + "/Talvero/Brevik");
    EXPECT_EQ(ScrollBar()->value(), 0);
}

// Each slot's three controls act on that slot and no other: the 72 handlers come from one
// table, so a slip in it would send a sound to a neighbour.
TEST_F(MainWindowTest, BrowsePlayAndRemoveActOnTheirOwnSlot) {
    TempDir sounds;
    for (int i = 0; i < SlotCount; ++i) {
        const SoundSlot& slot = SlotTable[i];
        const QString key = Key(i);
        SCOPED_TRACE(key.toStdString());
        // Half the slot's capacity, so the gauge reads just under 50 after the header.
        const std::string wav = sounds / (key.toStdString() + ".wav");
        WriteRampWav(wav, slot.CapacityBytes / 4);
        const int percent =
            static_cast<int>((44 + slot.CapacityBytes / 2) * 100 / slot.CapacityBytes);

        ui.Script({Expect::FileDialog{FileDialog::OpenInstr, wav}});
        QTest::mouseClick(Control("btnBrowse" + key), Qt::LeftButton);
        ui.ExpectScriptUsedUp();
        EXPECT_EQ(ui.fileDialogs.back().title, "Select WAV File");
        for (int j = 0; j < SlotCount; ++j) {
            EXPECT_EQ(Control<QLineEdit>("ed" + Key(j))->text().toStdString(), j == i ? wav : "")
                << Key(j).toStdString();
            EXPECT_EQ(Control<QProgressBar>("gauge" + Key(j))->value(), j == i ? percent : 0)
                << Key(j).toStdString();
        }

        ui.Script({Expect::Play{wav}});
        QTest::mouseClick(Control("btnPlay" + key), Qt::LeftButton);
        ui.ExpectScriptUsedUp();

        QTest::mouseClick(Control("lblRemove" + key), Qt::LeftButton);
        EXPECT_TRUE(Control<QLineEdit>("ed" + key)->text().isEmpty());
        EXPECT_EQ(Control<QProgressBar>("gauge" + key)->value(), 0);
    }
    // The first sound came from a new folder: it became the instruments folder.
    EXPECT_EQ(Status()->text().toStdString(), "Instruments Dir: " + sounds.path());
}

TEST_F(MainWindowTest, GaugeIsABlueBarUnderTheEditBox) {
    TempDir sounds;
    WriteRampWav(sounds / "kick.wav", 8192 / 4);  // BD1 half full
    ui.Script({Expect::FileDialog{FileDialog::OpenInstr, sounds / "kick.wav"}});
    QTest::mouseClick(Control("btnBrowseBD1"), Qt::LeftButton);
    auto* gauge = Control<QProgressBar>("gaugeBD1");
    ASSERT_EQ(gauge->value(), 50);
    const QImage bar = gauge->grab().toImage();
    EXPECT_EQ(bar.pixelColor(10, 1).rgb(), QColor(0, 0, 255).rgb());
    EXPECT_EQ(bar.pixelColor(bar.width() - 10, 1).rgb(), QColor(Qt::white).rgb());
}

// The gauge paints itself exactly as the flat style-sheet bar it stands for, at every value.
TEST_F(MainWindowTest, GaugeLooksLikeAFlatStyleSheetBar) {
    auto* gauge = Control<QProgressBar>("gaugeBD1");
    QWidget host;
    QProgressBar reference(&host);
    reference.setRange(0, 100);
    reference.setTextVisible(false);
    reference.setStyleSheet(
        QStringLiteral("QProgressBar { border: none; background: white; }"
                       "QProgressBar::chunk { background: rgb(0, 0, 255); }"));
    for (int width : {498, 97}) {
        reference.resize(width, 3);
        gauge->resize(width, 3);
        for (int value = 0; value <= 100; ++value) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", value " << value);
            reference.setValue(value);
            gauge->setValue(value);
            ASSERT_EQ(gauge->grab().toImage().convertToFormat(QImage::Format_RGB32),
                      reference.grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
    }
}

TEST_F(MainWindowTest, RemoveNeedsTheClickToEndOverTheLabel) {
    auto* edit = Control<QLineEdit>("edTomH");
    edit->setText("/sounds/tom.wav");
    QWidget* remove = Control("lblRemoveTomH");
    QTest::mousePress(remove, Qt::LeftButton);
    QTest::mouseRelease(remove, Qt::LeftButton, {}, QPoint(-20, 5));
    EXPECT_EQ(edit->text().toStdString(), "/sounds/tom.wav");
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_TRUE(edit->text().isEmpty());
}

// ------------------------------------------------------------------------------------------
// Mouse wheel

// A wheel turn over the middle of target, delivered as one from the mouse: it goes up to the
// parents while nobody takes it.
void Wheel(QWidget* target, int angle) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
}

TEST_F(MainWindowTest, WheelScrollsTwoPixelsPerNotchWithinTheRange) {
    QWidget* viewport = Control<QScrollArea>("ScrollBox1")->viewport();
    QScrollBar* bar = ScrollBar();
    const int bottom = bar->maximum();
    ASSERT_EQ(bottom, 1417 - viewport->height());
    struct Turn {
        int angle;     // positive: away from the user
        int position;  // after the turn
    };
    struct Case {
        const char* what;
        int start;
        std::vector<Turn> turns;
    } cases[] = {
        {"one notch down", 0, {{-120, 2}}},
        {"one notch up", 100, {{120, 98}}},
        {"three notches in one turn", 100, {{-360, 106}}},
        {"half notches add up to one", 100, {{-60, 100}, {-60, 102}}},
        {"up at the top stays at the top", 0, {{120, 0}}},
        {"down at the bottom stays at the bottom", bottom, {{-120, bottom}}},
        {"down near the bottom stops there", bottom - 1, {{-120, bottom}}},
        {"up near the top stops there", 1, {{120, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bar->setValue(c.start);
        for (const Turn& turn : c.turns) {
            Wheel(viewport, turn.angle);
            EXPECT_EQ(bar->value(), turn.position);
        }
    }
}

TEST_F(MainWindowTest, WheelOverAControlOrTheScrollBarMovesTheSameTwoPixels) {
    for (const char* target : {"edBD1", "btnBrowseBD2", "Panel1"}) {
        SCOPED_TRACE(target);
        ScrollBar()->setValue(10);
        Wheel(Control(target), -120);
        EXPECT_EQ(ScrollBar()->value(), 12);
    }
    ScrollBar()->setValue(10);
    Wheel(ScrollBar(), -120);
    EXPECT_EQ(ScrollBar()->value(), 12);
}

// ------------------------------------------------------------------------------------------
// Tools, the row menu and dropped files

// A 16-bit mono WAV file at 31250 Hz short enough for any slot: it goes in without a question.
void WriteReadySound(const std::string& path) {
    WavFixture fixture;
    fixture.samples.assign(100, 500);
    WriteWav(path, fixture);
}

QList<QUrl> Files(std::initializer_list<std::string> paths) {
    QList<QUrl> urls;
    for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    return urls;
}

class WindowToolsTest : public MainWindowTest {
  protected:
    // A point of the window on the slot's row, `down` pixels below the top of its band,
    // scrolled into view first.
    QPoint RowPoint(int slot, int down = 24) {
        const SoundSlot& s = SlotTable[slot];
        const QPoint inContent(300, 16 + 176 * (s.Panel - 1) + 48 * (s.Row - 1) + down);
        Control<QScrollArea>("ScrollBox1")->ensureVisible(inContent.x(), inContent.y(), 0, 60);
        return Control("ScrollBox1Content")->mapTo(window.get(), inContent);
    }

    // Drops urls on target at `at` (target's coordinates) as a file manager does, offering
    // `actions` (Shift proposes a move), and lets the queued drop command run. The drop action
    // taken, or nothing when the drop was refused.
    std::optional<Qt::DropAction> Drop(QWidget* target, const QPoint& at, const QList<QUrl>& urls,
                                       Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
                                       Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return std::nullopt;
        QDropEvent drop(at, actions, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(target, &drop);
        QCoreApplication::processEvents();
        if (!drop.isAccepted()) return std::nullopt;
        return drop.dropAction();
    }

    // Right-clicks at `at` on target; the menu that opened, if any.
    QMenu* RightClick(QWidget* target, const QPoint& at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    static std::vector<std::string> Entries(const QMenu* menu) {
        std::vector<std::string> texts;
        for (const QAction* a : menu->actions()) {
            texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        }
        return texts;
    }

    // Clicks the entry of an open menu as the user does.
    static void Pick(QMenu* menu, const char* text) {
        for (QAction* a : menu->actions()) {
            if (a->text() == QLatin1String(text)) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << text;
    }

    std::string Slot(const char* key) {
        return Control<QLineEdit>(QStringLiteral("ed") + key)->text().toStdString();
    }

    void TearDown() override {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        MainWindowTest::TearDown();
    }

    TempDir sounds;
};

TEST_F(WindowToolsTest, PrepareFromToolsAsksWhichSlotOfferingTheRowLastWorkedOn) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Control("btnBrowseTomL")->setFocus();
    QStringList listed;
    QString offered;
    WhenModalOpens([&](QWidget* modal) {
        auto* chooser = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        listed = chooser->comboBoxItems();
        offered = chooser->textValue();
        chooser->setTextValue(QStringLiteral("Conga"));
        chooser->accept();
    });
    ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, "/packs/conga.flac"},
               Expect::Prepare{"/packs/conga.flac", FindSlot("Cong"), std::nullopt}});
    Trigger("mnuPrepareSound");

    QStringList captions;
    for (const SoundSlot& s : SlotTable) {
        captions << QString::fromUtf8(s.Caption.data(), s.Caption.size());
    }
    EXPECT_EQ(listed, captions);  // screen order
    EXPECT_EQ(offered.toStdString(), "Tom Lo");

    // Cancel in the chooser ends it there.
    ui.fileDialogs.clear();
    WhenModalOpens([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    Trigger("mnuPrepareSound");
    EXPECT_TRUE(ui.fileDialogs.empty());
}

// A row whose menu was opened is the row last worked on, also once the dialogs of a command
// from that menu have closed and the focus has come back to the window.
TEST_F(WindowToolsTest, RowMenuMakesItsRowTheOneLastWorkedOn) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Step {
        const char* widget;    // nullptr: nothing but Tools > Prepare Sound for Slot... again
        bool menu;             // right-click; otherwise take the focus
        bool prepareFromMenu;  // then run Prepare Sound for Slot... from the menu (Cancel)
        const char* offered;   // by Tools > Prepare Sound for Slot... afterwards
    } steps[] = {
        {"btnBrowseTomL", false, false, "Tom Lo"}, {"lblCaptionCong", true, false, "Conga"},
        {nullptr, false, false, "Conga"},          {"btnPlayBD2", false, false, "Bass Drum 2"},
        {"gaugeRid1", true, true, "Ride 1"},       {nullptr, false, false, "Ride 1"},
        {"edSD3", true, false, "Snare Drum 3"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.widget ? s.widget : "again");
        if (s.widget && !s.menu) {
            Control(s.widget)->setFocus();
        } else if (s.widget) {
            QWidget* target = Control(s.widget);
            QMenu* menu = RightClick(target, target->rect().center());
            ASSERT_NE(menu, nullptr);
            if (s.prepareFromMenu) {
                ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, "/packs/ride.wav"},
                           Expect::Prepare{"/packs/ride.wav", FindSlot("Rid1"), std::nullopt}});
                Pick(menu, "Prepare Sound for Slot...");
            } else {
                menu->close();
            }
        }
        QCoreApplication::processEvents();
        QString offered;
        WhenModalOpens([&](QWidget* modal) {
            auto* chooser = qobject_cast<QInputDialog*>(modal);
            ASSERT_NE(chooser, nullptr);
            offered = chooser->textValue();
            chooser->reject();
        });
        Trigger("mnuPrepareSound");
        EXPECT_EQ(offered.toStdString(), s.offered);
        window->activateWindow();  // the chooser has closed
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
}

// The row menu opens over every part of a row and acts on that row: the slots lie in
// different panels and rows, so a slip in the row bands would reach a neighbour.
TEST_F(WindowToolsTest, RowMenuOverAnyPartOfARowPreparesThatSlot) {
    struct Case {
        const char* widget;
        QPoint at;  // (-1, -1): the middle of the widget
        const char* key;
    } cases[] = {
        {"lblCaptionChna", {-1, -1}, "Chna"}, {"lblCapacityBD2", {-1, -1}, "BD2"},
        {"btnBrowseCong", {-1, -1}, "Cong"},  {"btnPlayHHOP", {-1, -1}, "HHOP"},
        {"lblRemoveClvs", {-1, -1}, "Clvs"},  {"gaugeSD1", {-1, -1}, "SD1"},
        {"Panel6", {300, 100}, "Timb"},  // the panel between the controls of its third row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget);
        QWidget* target = Control(c.widget);
        const QPoint at = c.at.x() < 0 ? target->rect().center() : c.at;
        QMenu* menu = RightClick(target, at);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Entries(menu),
                  (std::vector<std::string>{"Prepare Sound for Slot...", "Play as Encoded"}));
        ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, "/packs/any.aif"},
                   Expect::Prepare{"/packs/any.aif", FindSlot(c.key), std::nullopt}});
        Pick(menu, "Prepare Sound for Slot...");
        EXPECT_FALSE(menu->isVisible());
        ui.ExpectScriptUsedUp();
    }
    // Below the last row of a panel there is no row.
    EXPECT_EQ(RightClick(Control("Panel6"), QPoint(300, 150)), nullptr);
}

TEST_F(WindowToolsTest, EditBoxMenuKeepsItsEditingEntriesBelowTheRowEntries) {
    WriteRampWav(sounds / "snare.wav", 3000);
    auto* edit = Control<QLineEdit>("edSD3");
    edit->setText(QString::fromStdString(sounds / "snare.wav"));
    QMenu* menu = RightClick(edit, edit->rect().center());
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> entries = Entries(menu);
    ASSERT_GT(entries.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 3),
              (std::vector<std::string>{"Prepare Sound for Slot...", "Play as Encoded", "-"}));
    EXPECT_TRUE(std::any_of(entries.begin() + 3, entries.end(),
                            [](const std::string& e) { return e.rfind("&Paste", 0) == 0; }));

    // Play as Encoded plays a file of the window's own temporary folder, never the source.
    Pick(menu, "Play as Encoded");
    const std::string preview = window->State().previewFolder;
    ASSERT_FALSE(preview.empty());
    ASSERT_EQ(ui.played.size(), 1u);
    EXPECT_EQ(ui.played[0].rfind(preview + "/", 0), 0u) << ui.played[0];
    EXPECT_EQ(Le32(ReadBytes(ui.played[0]), 24), 31250u);
    EXPECT_EQ(edit->text().toStdString(), sounds / "snare.wav");
}

// Rows are found by their band in the slot area, wherever it is scrolled to.
TEST_F(WindowToolsTest, PointsOfTheWindowMapToTheRowBands) {
    struct Case {
        const char* where;
        int scroll;
        int contentY;     // y in the slot area's content
        const char* key;  // nullptr: no row
    } cases[] = {
        {"first pixel of panel 1", 0, 16, "BD1"},
        {"last pixel of the first band", 0, 16 + 47, "BD1"},
        {"first pixel of the second band", 0, 16 + 48, "BD2"},
        {"last band of panel 1", 0, 16 + 143, "BD3"},
        {"below the last band of panel 1", 0, 16 + 144, nullptr},
        {"gap between panels 1 and 2", 0, 185, nullptr},
        {"above panel 1", 0, 10, nullptr},
        {"panel 5, second band, scrolled", 600, 720 + 60, "Cong"},
        {"panel 8, third band, scrolled to the end", 2000, 1248 + 140, "Chna"},
    };
    QScrollBar* bar = ScrollBar();
    QWidget* content = Control("ScrollBox1Content");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        bar->setValue(c.scroll);
        const QPoint at = content->mapTo(window.get(), QPoint(300, c.contentY));
        EXPECT_EQ(window->SlotAt(at), c.key ? FindSlot(c.key) : -1);
    }
    // Rows scrolled out of sight are not under the number strip or the key map.
    bar->setValue(0);
    for (const char* outside : {"NumberStrip", "KeyMap", "StatusBar1"}) {
        SCOPED_TRACE(outside);
        QWidget* w = Control(outside);
        EXPECT_EQ(window->SlotAt(w->mapTo(window.get(), w->rect().center())), -1);
    }
}

// ------------------------------------------------------------------------------------------
// The row mark: what the machine would play wrong, under the gauge

std::vector<std::uint8_t> WideCrash() {
    // 24-bit stereo at 44.1 kHz with an extensible header: offset 40 holds no data size.
    return RiffWavBytes({FormatChunk(1, 2, 44100, 24, true), DataChunk(529200)});
}

constexpr char kWideCrashMark[] =
    "not a slot sound: plays as noise; data 529,200 bytes, slot holds 71,680";

// Browse takes the sound after its three boxes, exactly as ever; the row then says what the
// boxes could not: it plays as noise and is longer than the slot.
TEST_F(WindowToolsTest, BrowsedSoundThatPlaysAsNoiseIsMarkedInItsRow) {
    WriteBytes(sounds / "crash.wav", WideCrash());
    const int crash = FindSlot("Crs1");
    auto* mark = Control<QLabel>("lblMarkCrs1");
    EXPECT_TRUE(mark->text().isEmpty());
    ui.Script(
        {Expect::FileDialog{FileDialog::OpenInstr, sounds / "crash.wav"},
         Expect::Message{"File does not report MONO or PCM. Continue anyway?", "Error",
                         Buttons::OkCancel, Icon::Question, Answer::Ok},
         Expect::Message{"Sample rate should ideally be 31250Hz. Recommend Resampling.",
                         "Please Note", Buttons::Ok, Icon::Information},
         Expect::Message{"WAV file may contain Metadata. If you hear glitches remove the Metadata.",
                         "Warning", Buttons::Ok, Icon::Information}});
    RowPoint(crash);
    QTest::mouseClick(Control("btnBrowseCrs1"), Qt::LeftButton);
    EXPECT_EQ(Slot("Crs1"), sounds / "crash.wav");
    EXPECT_EQ(mark->text().toStdString(), kWideCrashMark);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_GE(mark->width(), mark->fontMetrics().horizontalAdvance(mark->text()));
    EXPECT_NE(mark->toolTip().indexOf(QStringLiteral("24-bit stereo PCM")), -1);
    EXPECT_NE(mark->toolTip().indexOf(QStringLiteral("Click to prepare")), -1);
    // No other row is marked.
    for (int i = 0; i < SlotCount; ++i) {
        if (i == crash) continue;
        EXPECT_TRUE(Control<QLabel>("lblMark" + Key(i))->text().isEmpty()) << i;
    }
}

// Every way a slot's text changes reads the mark again: typing, a command's text, the same
// path over a file that changed, Remove, New Project.
TEST_F(WindowToolsTest, MarkFollowsEveryChangeOfTheSlot) {
    WriteBytes(sounds / "wide.wav", RiffWavBytes({FormatChunk(1, 2, 44100, 16), DataChunk(600)}));
    WriteReadySound(sounds / "ready.wav");
    auto* edit = Control<QLineEdit>("edSD2");
    auto* mark = Control<QLabel>("lblMarkSD2");
    const int sd2 = FindSlot("SD2");
    struct Case {
        const char* how;
        std::function<void()> act;
        std::string mark;
    };
    const Case cases[] = {
        {"typed", [&] { QTest::keyClicks(edit, QString::fromStdString(sounds / "wide.wav")); },
         "not a slot sound: plays as noise"},
        {"typed on to a missing name", [&] { QTest::keyClicks(edit, QStringLiteral("x")); },
         "missing file"},
        {"a command's text", [&] { window->SetSlotText(sd2, sounds / "ready.wav"); }, ""},
        {"the same path, its file replaced",
         [&] {
             WriteBytes(sounds / "ready.wav",
                        RiffWavBytes({FormatChunk(1, 1, 31250, 16), DataChunk(40000)}));
             window->SetSlotText(sd2, sounds / "ready.wav");
         },
         "longer than the slot: data 40,000 bytes, slot holds 32,768"},
        {"Remove", [&] { QTest::mouseClick(Control("lblRemoveSD2"), Qt::LeftButton); }, ""},
        {"a command's text again", [&] { window->SetSlotText(sd2, sounds / "wide.wav"); },
         "not a slot sound: plays as noise"},
        {"New Project", [&] { Trigger("mnuNewProject"); }, ""},
    };
    RowPoint(sd2);
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(mark->text().toStdString(), c.mark) << c.how;
    }
}

// A click on a mark that a prepared copy mends prepares the slot's own sound for that slot; a
// click on any other mark does nothing.
TEST_F(WindowToolsTest, ClickOnTheMarkPreparesTheSlotsOwnSound) {
    WriteBytes(sounds / "crash.wav", WideCrash());
    const int crash = FindSlot("Crs1");
    window->SetSlotText(crash, sounds / "crash.wav");
    RowPoint(crash);
    auto* mark = Control<QLabel>("lblMarkCrs1");
    EXPECT_EQ(mark->cursor().shape(), Qt::PointingHandCursor);
    ui.Script({Expect::Prepare{sounds / "crash.wav", crash, std::nullopt}});
    QTest::mouseClick(mark, Qt::LeftButton);
    ui.ExpectScriptUsedUp();
    EXPECT_EQ(Slot("Crs1"), sounds / "crash.wav");  // cancelled: the slot keeps its sound

    ui.prepareDialogs.clear();
    window->SetSlotText(crash, sounds / "gone.wav");
    ASSERT_EQ(mark->text().toStdString(), "missing file");
    EXPECT_EQ(mark->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(mark, Qt::LeftButton);
    window->SetSlotText(crash, "");
    QTest::mouseClick(mark, Qt::LeftButton);
    EXPECT_TRUE(ui.prepareDialogs.empty());
    EXPECT_TRUE(ui.messages.empty());
}

// The mark sits under its row's gauge, past the row's band: its menu and the files dropped on
// it belong to its own row, not to the next one.
TEST_F(WindowToolsTest, MarkBelongsToItsOwnRow) {
    for (int i = 0; i < SlotCount; ++i) {
        SCOPED_TRACE(Key(i).toStdString());
        QWidget* mark = Control("lblMark" + Key(i));
        QWidget* gauge = Control("gauge" + Key(i));
        EXPECT_EQ(mark->parentWidget(), gauge->parentWidget());
        EXPECT_GT(mark->y(), gauge->geometry().bottom());
        EXPECT_LE(mark->geometry().bottom(), mark->parentWidget()->height() - 1);
        // Clear of every original control of the panel.
        for (QWidget* other :
             mark->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other == mark || other->objectName().startsWith(QStringLiteral("lblMark"))) {
                continue;
            }
            EXPECT_FALSE(mark->geometry().intersects(other->geometry()))
                << other->objectName().toStdString();
        }
    }
    WriteReadySound(sounds / "kick.wav");
    const int bd1 = FindSlot("BD1");
    RowPoint(bd1);
    QWidget* mark = Control("lblMarkBD1");
    // The lower half of the mark lies in the second row's band.
    const QPoint low(mark->width() / 2, mark->height() - 2);
    ASSERT_EQ(window->SlotAt(mark->mapTo(window.get(), low)), FindSlot("BD2"));

    QMenu* menu = RightClick(mark, low);
    ASSERT_NE(menu, nullptr);
    ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, "/packs/any.aif"},
               Expect::Prepare{"/packs/any.aif", bd1, std::nullopt}});
    Pick(menu, "Prepare Sound for Slot...");
    ui.ExpectScriptUsedUp();

    EXPECT_EQ(Drop(mark, low, Files({sounds / "kick.wav"})), Qt::CopyAction);
    EXPECT_EQ(Slot("BD1"), sounds / "kick.wav");
    EXPECT_EQ(Slot("BD2"), "");
}

TEST_F(WindowToolsTest, DroppedSoundsFillTheRowUnderThePointAndTheRowsAfterIt) {
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) WriteReadySound(sounds / name);

    EXPECT_EQ(Drop(window.get(), RowPoint(FindSlot("Cong")), Files({sounds / "a.wav"})),
              Qt::CopyAction);
    EXPECT_EQ(Slot("Cong"), sounds / "a.wav");

    // Shaker ends panel 4: the next two go to the first rows of panel 5, in the order listed.
    Drop(window.get(), RowPoint(FindSlot("Shak"), 2),
         Files({sounds / "c.wav", sounds / "a.wav", sounds / "b.wav"}));
    EXPECT_EQ(Slot("Clps"), "");
    EXPECT_EQ(Slot("Shak"), sounds / "c.wav");
    EXPECT_EQ(Slot("Agog"), sounds / "a.wav");
    EXPECT_EQ(Slot("Cong"), sounds / "b.wav");
    EXPECT_EQ(Slot("Tamb"), "");

    // Onto an edit box: the file goes to the row, not into the box as text.
    RowPoint(FindSlot("Crs2"));
    auto* edit = Control<QLineEdit>("edCrs2");
    EXPECT_EQ(Drop(edit, edit->rect().center(), Files({sounds / "b.wav"})), Qt::CopyAction);
    EXPECT_EQ(Slot("Crs2"), sounds / "b.wav");

    // Between two panels, or off the slot area: a sound goes nowhere.
    QWidget* keyMap = Control("KeyMap");
    Drop(window.get(), RowPoint(FindSlot("BD3"), 60), Files({sounds / "a.wav"}));
    Drop(window.get(), keyMap->mapTo(window.get(), keyMap->rect().center()),
         Files({sounds / "a.wav"}));
    EXPECT_EQ(Slot("SD1"), "");
    EXPECT_EQ(Slot("BD3"), "");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(WindowToolsTest, ProjectFileDroppedAnywhereLoads) {
    WriteReadySound(sounds / "kick.wav");
    SlotTexts texts;
    texts[FindSlot("BD2")] = sounds / "kick.wav";
    SaveProjectFile(sounds / "kit.ini", texts, "");
    struct Case {
        const char* where;
        const char* widget;
    } cases[] = {{"on the key map", "KeyMap"}, {"on a row", "edRid1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Control<QLineEdit>("edChna")->setText("/old.wav");
        QWidget* w = Control(c.widget);
        RowPoint(FindSlot("Rid1"));
        Drop(window.get(), w->mapTo(window.get(), w->rect().center()), Files({sounds / "kit.ini"}));
        EXPECT_EQ(Slot("BD2"), sounds / "kick.wav");
        EXPECT_EQ(Slot("Chna"), "");
        EXPECT_EQ(Status()->text().toStdString(), "Projects Dir: " + sounds.path());
    }
}

TEST_F(WindowToolsTest, FolderOrUnreadableFileDroppedOnARowIsRefused) {
    MakeFolder(sounds / "pack");
    std::string unreadable = sounds / "locked.wav";
    if (::geteuid() == 0) {
        // Root reads anything: a link to nowhere stands in for a file that cannot be read.
        unreadable = sounds / "dangling.wav";
        ASSERT_EQ(::symlink((sounds / "nowhere.wav").c_str(), unreadable.c_str()), 0);
    } else {
        WriteReadySound(unreadable);
        ::chmod(unreadable.c_str(), 0);
    }
    struct Case {
        const char* what;
        std::string path;
        Message said;
    } cases[] = {
        {"folder",
         sounds / "pack",
         {"A folder cannot go into a slot:\n" + sounds / "pack", "Error", Buttons::Ok, Icon::None}},
        {"unreadable file",
         unreadable,
         {"Unable to open WAV file!", "Error", Buttons::Ok, Icon::None}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.messages.clear();
        Drop(window.get(), RowPoint(FindSlot("Rid2")), Files({c.path}));
        EXPECT_EQ(ui.messages, std::vector<Message>{c.said});
        EXPECT_EQ(Slot("Rid2"), "");
    }
}

// A drag the file manager offers as a move is taken as a copy, so it never deletes the
// user's sample; drags of anything but local files are refused.
TEST_F(WindowToolsTest, DropsAreCopiesOfLocalFilesOnly) {
    WriteReadySound(sounds / "a.wav");
    const QPoint row = RowPoint(FindSlot("BD1"));
    EXPECT_EQ(Drop(window.get(), row, Files({sounds / "a.wav"}), Qt::MoveAction), std::nullopt);
    EXPECT_EQ(Drop(window.get(), row, {QUrl("https://example.com/a.wav")}), std::nullopt);
    EXPECT_EQ(Slot("BD1"), "");
    EXPECT_EQ(Drop(window.get(), row, Files({sounds / "a.wav"}), Qt::MoveAction | Qt::CopyAction,
                   Qt::ShiftModifier),
              Qt::CopyAction);
    EXPECT_EQ(Slot("BD1"), sounds / "a.wav");
    EXPECT_TRUE(Exists(sounds / "a.wav"));
}

// Undo Balance is offered, greyed or not, as the Tools menu opens: after a balance, until it
// is taken or a slot is typed into.
TEST_F(WindowToolsTest, UndoBalanceIsGreyedWhenThereIsNothingToUndo) {
    auto* tools = Control<QMenu>("mnuTools");
    auto* undo = Control<QAction>("mnuUndoBalance");
    // Opens the Tools menu as the user does; whether Undo Balance could be clicked.
    auto offered = [&] {
        tools->popup(window->mapToGlobal(QPoint(40, 0)));
        EXPECT_EQ(QApplication::activePopupWidget(), tools);
        const bool enabled = undo->isEnabled();
        if (!enabled) tools->close();
        return enabled;
    };
    EXPECT_FALSE(offered());

    for (const char* name : {"kick.wav", "snare.wav"}) {
        WavFixture sound;
        for (int i = 0; i < 4000; ++i) sound.samples.push_back((i / 20) % 2 ? 9000 : -9000);
        WriteWav(sounds / name, sound);
    }
    Control<QLineEdit>("edBD1")->setText(QString::fromStdString(sounds / "kick.wav"));
    Control<QLineEdit>("edSD1")->setText(QString::fromStdString(sounds / "snare.wav"));
    auto balance = [&](const std::string& folder) {
        ui.Script({Expect::Choice{Expect::kAnyLabel,
                                  {"Highest common level", "A loudness in LUFS",
                                   "Highest common level, sharp peaks limited",
                                   "A loudness in LUFS, sharp peaks limited"},
                                  0,
                                  0},
                   Expect::Text{"Folder for the balanced sounds and their project file:",
                                documents / "Talvero/Brevik/Instruments/Kit_balanced", folder},
                   Expect::Message::StartingWith("All 2 sounds now play at ", "Balance Levels",
                                                 Buttons::Ok, Icon::Information)});
        Trigger("mnuBalanceLevels");
        ui.ExpectScriptUsedUp();
        EXPECT_EQ(Slot("BD1"), folder + "/BD1.wav");
    };
    balance(sounds / "first");
    ASSERT_TRUE(offered());
    Pick(tools, "Undo Balance");
    EXPECT_EQ(Slot("BD1"), sounds / "kick.wav");
    EXPECT_EQ(Slot("SD1"), sounds / "snare.wav");
    EXPECT_GT(Control<QProgressBar>("gaugeSD1")->value(), 0);
    EXPECT_EQ(Status()->text().toStdString(),
              "Balance undone. The balanced sounds stay in " + sounds / "first");
    EXPECT_FALSE(offered());

    balance(sounds / "second");
    EXPECT_TRUE(offered());
    tools->close();
    QTest::keyClicks(Control<QLineEdit>("edTamb"), QStringLiteral("x"));
    EXPECT_FALSE(offered());
    EXPECT_EQ(ui.messages.size(), 2u);  // the two balances' reports; Undo never ran
}

TEST_F(WindowToolsTest, SlotOverviewIsOneWindowReadAfreshEachTimeItIsShown) {
    Trigger("mnuSlotOverview");
    QPointer<QWidget> overview = window->findChild<QWidget*>("frmSlotOverview");
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(overview->isVisible());
    EXPECT_TRUE(overview->isWindow());
    auto used = [&] { return Find<QLabel>(overview.data(), "ovUsedBD1")->text().toStdString(); };
    EXPECT_EQ(used(), "0 %");

    // Shown again while open: the same window, with what the slots hold now.
    WriteRampWav(sounds / "kick.wav", 8192 / 4);
    Control<QLineEdit>("edBD1")->setText(QString::fromStdString(sounds / "kick.wav"));
    Trigger("mnuSlotOverview");
    EXPECT_EQ(window->findChildren<TfrmSlotOverview*>(),
              QList<TfrmSlotOverview*>{qobject_cast<TfrmSlotOverview*>(overview.data())});
    EXPECT_EQ(used(), "50 %");

    // Closed and shown again.
    overview->close();
    Control<QLineEdit>("edBD1")->clear();
    Trigger("mnuSlotOverview");
    EXPECT_TRUE(overview->isVisible());
    EXPECT_EQ(used(), "0 %");
}

}  // namespace
}  // namespace brevik::test
