/*
 * Builds the main window from controls at fixed places (eight coloured panels of slot rows in a
 * scroll box, a number strip, a key map and a status bar) plus the menu bar, and turns clicks,
 * menus and drops into calls of the command layer through RunCommand on the one AppState. The same
 * window is the commands' SlotView: they read and write slot texts, gauges, the status text and
 * bank texts through the overrides here. Context menus and file drops reach it either as its own
 * events or through the event filter installed on the scrolled content, each row's edit box and
 * each mark label. Every path maps a point to a slot row by the row's band, and drops are queued
 * so the drop command runs after the drag has ended. A row's mark is read again whenever its box's
 * text changes or is set again.
 */
#include "gui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <functional>

#include "commands/balance_commands.h"
#include "commands/drop_commands.h"
#include "commands/edit_image_commands.h"
#include "commands/encoding_commands.h"
#include "commands/export_commands.h"
#include "commands/image_commands.h"
#include "commands/kit_audition_commands.h"
#include "commands/kit_import_commands.h"
#include "commands/prepare_commands.h"
#include "commands/project_commands.h"
#include "commands/slot_commands.h"
#include "commands/startup_commands.h"
#include "core/eprom/slot_mark.h"
#include "gui/kit_audition_window.h"
#include "gui/look.h"
#include "gui/slot_overview_window.h"
#include "gui/vastbank_dialog.h"
#include "gui/widgets.h"

namespace brevik {

namespace {

// Background of the number strip.
const QColor kOrange(255, 115, 49);
// Text colour of the marks under the gauges.
const QColor kMarkRed(204, 0, 0);

// Panel n starts at kPanelFirstY + kPanelPitch * (n - 1); panel 3, for example, starts at 16 + 352
// = 368. Panels are 156 high and 176 apart, so 20 pixels between panels belong to no panel. The
// three rows take only 3 * 48 = 144 of a panel's height.
constexpr int kPanelCount = 8;
constexpr int kPanelX = 12;
constexpr int kPanelFirstY = 16;
constexpr int kPanelPitch = 176;
constexpr int kPanelWidth = 740;
constexpr int kPanelHeight = 156;
constexpr int kRowPitch = 48;
constexpr int kRowsPerPanel = 3;
constexpr int kScrolledHeight = 1417;  // the blank label at y 1404, 13 high, ends it

// x of the digits "1" to "8" on the number strip, and of the key map columns under them.
constexpr std::array<int, 8> kDigitX = {16, 100, 197, 286, 375, 469, 554, 642};
// x of each key map column, indexed by a slot's KeyMapColumn - 1.
constexpr std::array<int, 8> kKeyMapColumnX = {10, 98, 187, 276, 365, 454, 543, 632};
// y of the key map's label rows, indexed by KeyMapRow - 1.
constexpr std::array<int, 3> kKeyMapRowY = {15, 42, 70};
// y of the four sunken rules, one above each label row and one under the last.
constexpr std::array<int, 4> kKeyMapRuleY = {10, 34, 61, 89};

// A label as wide and high as its text, at x, y, in the colour given.
void AddColouredLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
                      int x, int y, const QColor& colour) {
    SetTextColour(AddFittedLabel(parent, name, text, font, {x, y}), colour);
}

// The local files of a drag, in the order it lists them; other addresses are left out.
std::vector<std::string> LocalPaths(const QMimeData* data) {
    // Null data or a drag without addresses yields an empty list, and AcceptFileDrag refuses on an
    // empty list.
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    }
    return paths;
}

// Takes a drag of files as a copy: a move would let the program they come from delete them.
bool AcceptFileDrag(QDropEvent* event) {
    // A drag with no local file, or whose source does not offer a copy, is neither accepted nor
    // given an action, and callers then leave the event to its default handling.
    if (LocalPaths(event->mimeData()).empty() ||
        !event->possibleActions().testFlag(Qt::CopyAction)) {
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

// An entry of a menu: its objectName, caption, hint (status tip and tool tip; none when
// empty) and what it does. An entry without a name is a separator.
struct MenuItem {
    // A default-built item keeps this null and is treated as a separator.
    const char* name = nullptr;
    const char* caption = "";
    // Defaults to an empty string rather than null, because AddMenu reads its first character.
    const char* hint = "";
    std::function<void()> action;
};

// A menu of the menu bar; `toolTips` shows the entries' hints as tool tips too.
struct Menu {
    const char* name;
    const char* caption;
    bool toolTips;
    std::vector<MenuItem> items;
};

// Adds a menu to the bar; its actions run in `context`.
void AddMenu(QMenuBar* bar, QObject* context, const Menu& spec) {
    // Captions may hold any UTF-8 text; object names are plain ASCII identifiers, read as Latin-1.
    QMenu* menu = bar->addMenu(QString::fromUtf8(spec.caption));
    menu->setObjectName(QString::fromLatin1(spec.name));
    if (spec.toolTips) menu->setToolTipsVisible(true);
    for (const MenuItem& item : spec.items) {
        if (!item.name) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        // A hint counts as given only when its first character is not the terminator.
        if (*item.hint) {
            const QString hint = QString::fromUtf8(item.hint);
            action->setStatusTip(hint);
            action->setToolTip(hint);
        }
        // With `context` as the receiver object, the connection ends when that object is
        // destroyed.
        QObject::connect(action, &QAction::triggered, context, item.action);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TForm1::TForm1(Dialogs& dialogs, const std::string& documentsDir, const std::string& programFolder,
               QWidget* parent)
    : QMainWindow(parent), state_(Ui{dialogs, *this}) {
    // First, for every control built below to take it: the panels' colours are fixed, so the
    // desktop's theme must not paint the boxes and buttons on them.
    setPalette(OwnPalette());
    setWindowTitle(QStringLiteral("Talvero  Brevik  --  Kawai R100/R50 BIN File EPROM Builder"));

    // The font set here is inherited by every control built on the client area below.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFont(PixelFont(kTahoma, 11));
    Fill(client, kGrey);
    SetTextColour(client, Qt::white);
    setCentralWidget(client);

    BuildSlotArea(client);
    BuildNumberStrip(client);
    BuildKeyMap(client);

    statusBar_ = new QLabel(client);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    // Sits at the bottom of the client area: 627 + 19 = 646, which is kClientHeight.
    statusBar_->setGeometry(0, 627, kClientWidth, 19);
    statusBar_->setTextFormat(Qt::PlainText);
    statusBar_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar_->setIndent(3);
    Fill(statusBar_, Qt::white);
    SetTextColour(statusBar_, Qt::black);

    BuildMenus();
    BuildRowMenu();
    // The menu bar sits above the central widget, so the window needs its height on top of the
    // client area.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    setAcceptDrops(true);
    // Tools > Prepare Sound for Slot... offers the row last worked on.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Ignores focus leaving the program (null) and widgets outside the scrolled rows. A
        // focused box's centre falls inside its own row's band: in row 2 the box covers panel y 68
        // to 89, so its centre is near 78, inside the band from 48 to 96.
        if (!now || !content_->isAncestorOf(now)) return;
        const int slot = SlotAtContentPoint(now->mapTo(content_, now->rect().center()));
        if (slot >= 0) lastSlot_ = slot;
    });

    // RefreshSlotMark reads this folder, and any text put into a slot box from now on triggers it.
    state_.programFolder = programFolder;
    // Runs last, once every control it may write to exists.
    RunCommand(state_.ui, [&] { FormCreate(state_, documentsDir); });
}

// Defined here, where QTemporaryDir is a complete type, because the unique_ptr member needs that
// type when it is destroyed. Destroying the QTemporaryDir removes the preview folder.
TForm1::~TForm1() = default;

void TForm1::BuildSlotArea(QWidget* client) {
    scrollBox_ = new SlotScrollBox(client);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox1"));
    scrollBox_->setGeometry(16, 12, 785, 473);
    scrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The content keeps the fixed size given below instead of being stretched to the viewport, so
    // the scroll range follows kScrolledHeight.
    scrollBox_->setWidgetResizable(false);
    // The scroll bar draws its arrows in the text colour: the client area's white would
    // leave them invisible on the light bar.
    SetTextColour(scrollBox_, Qt::black);
    Fill(scrollBox_->viewport(), Qt::white);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ScrollBox1Content"));
    Fill(content, Qt::white);
    // 12 + 740 + 12 = 764 wide: the panels with an equal margin on each side.
    content->resize(kPanelX + kPanelWidth + kPanelX, kScrolledHeight);
    // A right click anywhere on a row reaches the content unless an edit box takes it first.
    content->installEventFilter(this);
    content_ = content;

    // Indexed by panel number - 1; SlotTable's Panel field is 1-based.
    std::array<QWidget*, kPanelCount> panels{};
    for (int n = 1; n <= kPanelCount; ++n) {
        auto* panel = new QFrame(content);
        panel->setObjectName(QStringLiteral("Panel%1").arg(n));
        panel->setGeometry(kPanelX, kPanelFirstY + kPanelPitch * (n - 1), kPanelWidth,
                           kPanelHeight);
        Fill(panel, PanelColour(n));
        panels[n - 1] = panel;
    }
    for (int slot = 0; slot < SlotCount; ++slot) {
        // Each slot's row is built on the panel its table entry names; where in the panel is
        // decided by its Row.
        BuildSlotRow(panels[SlotTable[slot].Panel - 1], slot);
    }
    scrollBox_->setWidget(content);
}

void TForm1::BuildSlotRow(QWidget* panel, int slot) {
    // Every control's objectName ends with the slot's Key, so each can be found by name.
    const SoundSlot& s = SlotTable[slot];
    const QString key = Q(s.Key);
    // Vertical offset of the row inside its panel: row 3 gives d = 96, so its caption sits at
    // panel y 112.
    const int d = kRowPitch * (s.Row - 1);

    QFont caption = PixelFont(kTahoma, 11);
    caption.setBold(true);
    AddColouredLabel(panel, QStringLiteral("lblCaption") + key, Q(s.Caption), caption, 16, 16 + d,
                     Qt::black);
    AddColouredLabel(panel, QStringLiteral("lblCapacity") + key, Q(s.CapacityLabel),
                     PixelFont(kTahoma, 11), 16, 33 + d, Qt::black);

    auto* edit = new QLineEdit(panel);
    edit->setObjectName(QStringLiteral("ed") + key);
    edit->setGeometry(96, 20 + d, 500, 21);
    // Files dragged onto the box go to the window; text still drops into the box.
    edit->installEventFilter(this);
    // edits_, gauges_ and marks_ are all indexed by the slot's index into SlotTable, not by panel
    // or row.
    edits_[slot] = edit;

    auto* gauge = new SlotGauge(panel);
    gauge->setObjectName(QStringLiteral("gauge") + key);
    // Three pixels high, directly under the edit box, which ends at 41 + d.
    gauge->setGeometry(97, 41 + d, 498, 3);
    gauges_[slot] = gauge;

    auto* browse = new QPushButton(QStringLiteral("Browse"), panel);
    browse->setObjectName(QStringLiteral("btnBrowse") + key);
    browse->setGeometry(607, 18 + d, 48, 25);

    auto* play = new QPushButton(QStringLiteral("Play"), panel);
    play->setObjectName(QStringLiteral("btnPlay") + key);
    play->setGeometry(661, 18 + d, 48, 25);

    auto* remove = new ClickLabel(QStringLiteral(" X "), panel);
    remove->setObjectName(QStringLiteral("lblRemove") + key);
    remove->setGeometry(714, 21 + d, 17, 16);
    ApplyRemoveLabelLook(remove);

    // Under the gauge, in the room the layout leaves before the next row: what the machine
    // would play wrong. Always there, empty for a sound with nothing to say.
    auto* mark = new ClickLabel(QString(), panel);
    mark->setObjectName(QStringLiteral("lblMark") + key);
    // Runs from 45 + d to 59 + d. In row 1 this crosses into row 2's band, which starts at 48.
    mark->setGeometry(97, 45 + d, 498, 14);
    mark->setTextFormat(Qt::PlainText);
    mark->setFont(PixelFont(kTahoma, 11));
    SetTextColour(mark, kMarkRed);
    // The mark overlaps the next row's band: it takes the drops and menus itself.
    mark->setAcceptDrops(true);
    mark->installEventFilter(this);
    marks_[slot] = mark;

    // Fires on every change, typed or set by a command, so the mark always follows the box.
    connect(edit, &QLineEdit::textChanged, this, [this, slot] { RefreshSlotMark(slot); });
    connect(mark, &ClickLabel::clicked, this, [this, slot] {
        // markPrepares_ holds the result of the last refresh; a click on a mark with nothing to
        // prepare does nothing.
        if (!markPrepares_[slot]) return;
        // The outer lambda holds the slot by value; the inner one refers to that copy while
        // RunCommand calls it.
        RunCommand(state_.ui, [&] { PrepareSlotSound(state_, slot); });
    });
    connect(browse, &QPushButton::clicked, this,
            [this, slot] { RunCommand(state_.ui, [&] { BrowseSlot(state_, slot); }); });
    connect(play, &QPushButton::clicked, this,
            [this, slot] { RunCommand(state_.ui, [&] { PlaySlot(state_, slot); }); });
    connect(remove, &ClickLabel::clicked, this,
            [this, slot] { RunCommand(state_.ui, [&] { RemoveSlot(state_, slot); }); });
}

void TForm1::BuildNumberStrip(QWidget* client) {
    auto* strip = new QFrame(client);
    strip->setObjectName(QStringLiteral("NumberStrip"));
    strip->setGeometry(59, 500, 680, 22);
    Fill(strip, kOrange);
    QFont digits = PixelFont(kTahoma, 11);
    digits.setBold(true);
    // One bold digit per key map column, numbered 1 to 8.
    for (int c = 0; c < 8; ++c) {
        AddColouredLabel(strip, QStringLiteral("lblNumber%1").arg(c + 1), QString::number(c + 1),
                         digits, kDigitX[c], 5, Qt::black);
    }
}

void TForm1::BuildKeyMap(QWidget* client) {
    auto* map = new QFrame(client);
    map->setObjectName(QStringLiteral("KeyMap"));
    map->setGeometry(54, 524, 693, 101);
    // Light and shadow of the rule lines follow from the grey.
    map->setPalette(QPalette(kGrey));
    map->setAutoFillBackground(true);

    for (std::size_t i = 0; i < kKeyMapRuleY.size(); ++i) {
        auto* rule = new QFrame(map);
        rule->setObjectName(QStringLiteral("KeyMapRule%1").arg(i + 1));
        rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        // Each rule spans 680 of the map's 693 pixels, starting 5 in.
        rule->setGeometry(5, kKeyMapRuleY[i], 680, 2);
    }
    QFont font = PixelFont(kTahoma, 11);
    font.setBold(true);
    // One label per slot, placed by its key map column and row. These are 1-based and must lie
    // within the sizes of kKeyMapColumnX and kKeyMapRowY.
    for (const SoundSlot& s : SlotTable) {
        AddColouredLabel(map, QStringLiteral("lbl") + Q(s.Key), Q(s.KeyMapLabel), font,
                         kKeyMapColumnX[s.KeyMapColumn - 1], kKeyMapRowY[s.KeyMapRow - 1],
                         Qt::white);
    }
}

void TForm1::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    // A command of the command layer, run through the one wrapper that reports its errors.
    auto command = [this](std::function<void(AppState&)> handler) {
        // The handler is copied into the action's lambda; state_ is read when the entry is
        // triggered, not when the menu is built.
        return [this, handler] { RunCommand(state_.ui, [&] { handler(state_); }); };
    };
    // The name points to a string literal and is held by value, so it outlives this function.
    auto document = [&command](const char* name) {
        return command([name](AppState& state) { OpenHelpDocument(state, name); });
    };
    // A default MenuItem, whose null name AddMenu turns into a separator.
    const MenuItem separator;
    const Menu menus[] = {
        {"mnuFile",
         "File",
         true,
         {
             {"mnuOpenProject", "Open Project File", "", command(OpenProject)},
             {"mnuSaveProject", "Save Project File", "", command(SaveProject)},
             {"mnuNewProject", "New Project (Remove All WAVs)", "", command(NewProject)},
             separator,
             {"mnuCreateBINFile", "Create BIN File for 27C400 EPROM",
              "Compile 24 sounds into 27C400 BIN file", command(CreateBinFile)},
             {"mnuCreateWAVFile", "Convert 27C400 EPROM BIN File to multi-WAV file",
              "Create 24-sound WAV file (great for checking levels)", command(CreateWavFile)},
             separator,
             {"mnuCreateVastbankBinFile", "Create \"Vastbank\" BIN File (27C160)", "",
              command(CreateVastbankBinFile)},
             separator,
             {"mnuExit", "Exit", "",
              command([](AppState& state) { state.ui.view.CloseMainWindow(); })},
         }},
        {"mnuTools",
         "Tools",
         true,
         {
             {"mnuPrepareSound", "Prepare Sound for Slot...",
              "Make a slot sound from a sound file of any format", command([this](AppState& state) {
                  // Cancelling the slot choice runs nothing.
                  if (std::optional<int> slot = ChooseSlot()) PrepareSoundForSlot(state, *slot);
              })},
             {"mnuSlotOverview", "Slot Overview", "See the 24 slots as the EPROM will hold them",
              [this] { ShowSlotOverview(); }},
             {"mnuBalanceLevels", "Balance Levels...",
              "Make every sound equally loud (EBU R128), as new files in a folder",
              command(BalanceLevels)},
             {"mnuUndoBalance", "Undo Balance",
              "Put the slots back as they were before the last Balance Levels",
              command(UndoBalance)},
             {"mnuEncoding", "Encoding...",
              "How the samples become the EPROM's codes, saved with the project",
              command(ChooseEncoding)},
             separator,
             {"mnuOpenImageForEditing", "Open EPROM Image for Editing...",
              "Open an image as 24 slot sounds and a project, without loss",
              command(OpenImageForEditing)},
             {"mnuExportForProgrammer", "Export for Programmer...",
              "Write an image byte-swapped, as Intel HEX or as S-records, with its checksums",
              command(ExportForProgrammer)},
             separator,
             {"mnuKitAudition", "Kit Audition...",
              "Hear the 24 sounds play a drum pattern as the EPROM will hold them",
              [this] { ShowKitAudition(); }},
             {"mnuImportKit", "Import Kit...",
              "Make a Hydrogen drumkit, an SFZ file or a folder of sounds into slot sounds and a "
              "project",
              command(ImportDrumKit)},
         }},
        {"mnuHelp",
         "Help",
         false,
         {
             {"mnuAbout", "About", "",
              command([](AppState& state) { state.ui.dialogs.ShowAboutBox(); })},
             {"mnuUserManualPDF", "User Manual PDF", "", document("Brevik.pdf")},
             separator,
             {"mnuInstallR50LindenBoardPDF", "Install R50 Linden Board PDF", "",
              document("R50_Linden_Install.pdf")},
             {"mnuInstallLindenBoardPDF", "Install R100 Linden Board PDF", "",
              document("R100_Linden_Install.pdf")},
             {"mnuInstallAspenBoardPDF", "Install R100 Aspen Board PDF", "",
              document("R100_Aspen_Install.pdf")},
         }},
    };
    // Object names set by AddMenu are what findChild looks up below; renaming an entry in the
    // table changes what is found.
    for (const Menu& menu : menus) AddMenu(bar, this, menu);
    // Greyed while there is nothing to take back, which can change with any slot edit: the
    // menu asks as it opens.
    auto* undoBalance = findChild<QAction*>(QStringLiteral("mnuUndoBalance"));
    // Starts greyed; the Tools menu's aboutToShow sets it before each opening.
    undoBalance->setEnabled(false);
    connect(findChild<QMenu*>(QStringLiteral("mnuTools")), &QMenu::aboutToShow, this,
            [this, undoBalance] { undoBalance->setEnabled(CanUndoBalance(state_)); });
}

void TForm1::BuildRowMenu() {
    // One shared menu for right clicks that reach no edit box. Its two actions are also put into
    // each edit box's own menu by ShowRowMenu, and both read menuSlot_ when triggered.
    rowMenu_ = new QMenu(this);
    rowMenu_->setObjectName(QStringLiteral("RowMenu"));
    rowPrepare_ = rowMenu_->addAction(QStringLiteral("Prepare Sound for Slot..."));
    rowPrepare_->setObjectName(QStringLiteral("mnuRowPrepareSound"));
    rowPlayEncoded_ = rowMenu_->addAction(QStringLiteral("Play as Encoded"));
    rowPlayEncoded_->setObjectName(QStringLiteral("mnuRowPlayAsEncoded"));
    connect(rowPrepare_, &QAction::triggered, this, [this] {
        // menuSlot_ as ShowRowMenu last set it; -1 before any row menu has been opened.
        const int slot = menuSlot_;
        if (slot >= 0) RunCommand(state_.ui, [&] { PrepareSoundForSlot(state_, slot); });
    });
    connect(rowPlayEncoded_, &QAction::triggered, this, [this] {
        if (menuSlot_ >= 0) PlayEncoded(menuSlot_);
    });
}

// A point is matched against each panel's 144-pixel band of rows. For y = 420, panel 3's band runs
// from 368 to 511, and (420 - 368) / 48 + 1 gives row 2. The slot is the SlotTable entry with that
// panel and row. Points in the gaps between panels, in the last 12 pixels of a panel, or with no
// matching entry give -1.
int TForm1::SlotAtContentPoint(const QPoint& p) const {
    if (!content_->rect().contains(p)) return -1;
    for (int panel = 1; panel <= kPanelCount; ++panel) {
        const int top = kPanelFirstY + kPanelPitch * (panel - 1);
        if (p.y() < top || p.y() >= top + kRowPitch * kRowsPerPanel) continue;
        const int row = (p.y() - top) / kRowPitch + 1;
        for (int slot = 0; slot < SlotCount; ++slot) {
            if (SlotTable[slot].Panel == panel && SlotTable[slot].Row == row) return slot;
        }
    }
    return -1;
}

int TForm1::SlotAt(const QPoint& windowPoint) const {
    const QWidget* viewport = scrollBox_->viewport();
    // The viewport is where rows can be seen; the content widget is scrolled inside it.
    const QPoint inViewport = viewport->mapFrom(this, windowPoint);
    // Rows scrolled out of sight lie under other controls, not under the point.
    if (!viewport->rect().contains(inViewport)) return -1;
    // Adds the scroll offset, so the point is matched in content coordinates.
    return SlotAtContentPoint(content_->mapFrom(viewport, inViewport));
}

std::optional<int> TForm1::ChooseSlot() {
    QStringList captions;
    // Captions are listed in SlotTable order, so a caption's list index is its slot.
    for (const SoundSlot& s : SlotTable) captions << Q(s.Caption);
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dlgChooseSlot"));
    dialog.setWindowTitle(QStringLiteral("Prepare Sound for Slot"));
    dialog.setFont(PixelFont(kTahoma, 11));
    dialog.setLabelText(QStringLiteral("Which slot is the sound for?"));
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
    dialog.setComboBoxItems(captions);
    // Preselects the row last worked on, which is kept up to date by focus changes and row menus.
    dialog.setTextValue(captions[lastSlot_]);
    // Tall enough to show all 24 slots without scrolling.
    dialog.resize(dialog.sizeHint().width(),
                  dialog.fontMetrics().lineSpacing() * (SlotCount + 2) + 80);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Of any equal captions, indexOf returns the first; it returns -1 for text that is not in the
    // list.
    const auto slot = static_cast<int>(captions.indexOf(dialog.textValue()));
    if (slot < 0) return std::nullopt;
    return slot;
}

void TForm1::ShowRowMenu(int slot, const QPoint& globalPos, QLineEdit* edit) {
    menuSlot_ = slot;
    // A row's menu makes it the row worked on, as a click in its box does; the focus comes back
    // to it once the dialogs of the menu's commands close.
    lastSlot_ = slot;
    // Setting the focus also fires focusChanged, which records the same row again.
    edits_[slot]->setFocus(Qt::OtherFocusReason);
    if (!edit) {
        // popup does not block; the menu's actions act on menuSlot_ later.
        rowMenu_->popup(globalPos);
        return;
    }
    // The edit box keeps its own entries (cut, copy, paste ...) below the row's.
    QMenu* menu = edit->createStandardContextMenu();
    menu->setObjectName(QStringLiteral("RowEditMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Null when the edit menu is empty; inserting before null appends.
    QAction* first = menu->actions().value(0);
    menu->insertAction(first, rowPrepare_);
    menu->insertAction(first, rowPlayEncoded_);
    menu->insertSeparator(first);
    menu->popup(globalPos);
}

void TForm1::MakePreviewFolder() {
    // Made at most once per run.
    if (previewDir_) return;
    // Qt replaces the XXXXXX of the template, so each run gets a new folder.
    previewDir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                  QStringLiteral("/brevik-preview-XXXXXX"));
    // Without a folder of its own the command uses the system's.
    if (previewDir_->isValid()) state_.previewFolder = previewDir_->path().toStdString();
}

void TForm1::PlayEncoded(int slot) {
    // The folder must exist before PlayAsEncoded, which writes its preview into
    // state_.previewFolder.
    MakePreviewFolder();
    RunCommand(state_.ui, [&] { PlayAsEncoded(state_, slot); });
}

void TForm1::RefreshSlotMark(int slot) {
    // Judged from the box's current text, so typed paths are checked as they change.
    const SlotMark mark = MarkSlotFile(SlotTable[slot], SlotText(slot), state_.programFolder);
    QLabel* label = marks_.at(slot);
    label->setText(QString::fromStdString(SlotMarkText(mark)));
    // Read by the mark's click handler to decide whether a click prepares the sound.
    markPrepares_.at(slot) = mark.preparable();
    QString tip = QString::fromStdString(SlotMarkDetail(mark));
    if (mark.preparable()) tip += QStringLiteral("\nClick to prepare a copy that fits the slot.");
    label->setToolTip(tip);
    // The pointing hand shows that the mark can be clicked.
    label->setCursor(mark.preparable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

int TForm1::MarkSlot(const QObject* object) const {
    // A linear search over the SlotCount mark pointers, by identity.
    const auto found = std::find(marks_.begin(), marks_.end(), object);
    return found == marks_.end() ? -1 : static_cast<int>(found - marks_.begin());
}

void TForm1::ShowSlotOverview() {
    if (!overview_) {
        // Made once with this window as parent. QPointer becomes null if the window is destroyed,
        // and the next call then builds a new one.
        overview_ = new TfrmSlotOverview(state_, this);
    } else if (overview_->isVisible()) {
        overview_->Refresh();  // already up: showing it again reads nothing by itself
    }
    // Clears only the minimized bit, so a minimized window comes back while maximized or
    // full-screen states are kept.
    overview_->setWindowState(overview_->windowState() & ~Qt::WindowMinimized);
    overview_->show();
    overview_->raise();
    overview_->activateWindow();
}

void TForm1::ShowKitAudition() {
    // The audition plays previews, so the folder is made before the window is shown.
    MakePreviewFolder();
    if (!audition_) audition_ = new TfrmKitAudition(state_, this);
    audition_->setWindowState(audition_->windowState() & ~Qt::WindowMinimized);
    audition_->show();
    audition_->raise();
    audition_->activateWindow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Runs before the base handler, which accepts the close.
    RunCommand(state_.ui, [&] { KeepKitPattern(state_); });
    QMainWindow::closeEvent(event);
}

void TForm1::KitPatternChanged() {
    // Only an audition window that already exists is refreshed; none is made here.
    if (audition_) audition_->Refresh();
}

void TForm1::DropAt(const QPoint& windowPoint, const std::vector<std::string>& paths) {
    // A point between rows gives -1, and that is passed on to the drop command as it is.
    DropOn(SlotAt(windowPoint), paths);
}

void TForm1::DropOn(int slot, const std::vector<std::string>& paths) {
    // The queued call runs from the event loop after the current event handler has returned. The
    // paths are copied into the lambda because the caller's vector may no longer exist by then.
    QMetaObject::invokeMethod(
        this,
        [this, slot, paths] { RunCommand(state_.ui, [&] { DropFiles(state_, slot, paths); }); },
        Qt::QueuedConnection);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    AcceptFileDrag(event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    AcceptFileDrag(event);
}

void TForm1::dropEvent(QDropEvent* event) {
    if (!AcceptFileDrag(event)) return;
    // The event reached the window itself, so its position is already in window coordinates.
    DropAt(event->position().toPoint(), LocalPaths(event->mimeData()));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Worked out first: a mark label sits over the next row's band, so its own slot must win over
    // the point.
    const int markSlot = MarkSlot(watched);
    switch (event->type()) {
        case QEvent::ContextMenu: {
            if (markSlot >= 0) {
                auto* menuEvent = static_cast<QContextMenuEvent*>(event);
                menuEvent->accept();
                ShowRowMenu(markSlot, menuEvent->globalPos(), nullptr);
                return true;
            }
            // Right clicks are handled here only for the scrolled content and the edit boxes;
            // others go to the base filter.
            if (!widget || (widget != content_ && !edit)) break;
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            // Mapped to content coordinates so that the row is found by band, wherever on the row
            // the click landed.
            const int slot = SlotAtContentPoint(widget->mapTo(content_, menuEvent->pos()));
            // Outside any row the event is left to its default handling.
            if (slot < 0) break;
            menuEvent->accept();
            ShowRowMenu(slot, menuEvent->globalPos(), edit);
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // AcceptFileDrag wants local files, so a drag of plain text falls through and still
            // drops into the box.
            if ((edit || markSlot >= 0) && AcceptFileDrag(static_cast<QDropEvent*>(event))) {
                return true;
            }
            break;
        case QEvent::Drop:
            if (markSlot >= 0 && AcceptFileDrag(static_cast<QDropEvent*>(event))) {
                // A drop on a mark goes straight to the mark's own slot.
                DropOn(markSlot, LocalPaths(static_cast<QDropEvent*>(event)->mimeData()));
                return true;
            }
            if (edit && AcceptFileDrag(static_cast<QDropEvent*>(event))) {
                auto* drop = static_cast<QDropEvent*>(event);
                // A drop on a box is mapped to window coordinates, and its slot is then found by
                // band, as with a drop on the window.
                DropAt(edit->mapTo(this, drop->position().toPoint()), LocalPaths(drop->mimeData()));
                return true;
            }
            break;
        default:
            break;
    }
    // Anything not handled above goes on to QMainWindow's filter.
    return QMainWindow::eventFilter(watched, event);
}

std::string TForm1::SlotText(int slot) const {
    return edits_.at(slot)->text().toStdString();
}

void TForm1::SetSlotText(int slot, const std::string& text) {
    const QString now = QString::fromStdString(text);
    // The same path may name a new file (a sound prepared or balanced over the old one): the
    // text does not change, but the mark must be read again.
    if (edits_.at(slot)->text() == now) {
        RefreshSlotMark(slot);
        return;
    }
    // setText fires textChanged, which refreshes the mark through the connection made in
    // BuildSlotRow.
    edits_.at(slot)->setText(now);
}

void TForm1::SetSlotGauge(int slot, int percent) {
    gauges_.at(slot)->setValue(percent);
}

void TForm1::SetStatusText(const std::string& text) {
    statusBar_->setText(QString::fromStdString(text));
}

void TForm1::PaintNow() {
    // repaint draws at once rather than waiting for the event loop.
    repaint();
    // Leaving user input out keeps clicks and keys from starting another command in the middle of
    // a long job.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm1::CloseMainWindow() {
    close();
}

TVastbankForm& TForm1::VastbankForm() {
    // Made on first use with this window as parent, and never cleared afterwards.
    if (!vastbank_) vastbank_ = new TVastbankForm(state_, this);
    return *vastbank_;
}

std::string TForm1::BankText(int bank) {
    // Reading a bank text makes the 27C160 dialog if it does not exist yet.
    return VastbankForm().BankText(bank);
}

void TForm1::SetBankText(int bank, const std::string& text) {
    VastbankForm().SetBankText(bank, text);
}

}  // namespace brevik
