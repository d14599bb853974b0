#include "gui/kit_audition_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

#include "commands/kit_audition_commands.h"
#include "gui/look.h"
#include "gui/window_ui.h"

namespace brevik {

namespace {

const QColor kHitBlue(0, 0, 160);
const QColor kRestLight(255, 255, 255);
const QColor kRestShaded(228, 228, 228);  // every other beat, to count steps by
const QColor kCellFrame(96, 96, 96);
const QColor kPlayingMark(255, 115, 49);  // the orange of the main window's number strip

constexpr int kStepsPerBeat = 4;
constexpr int kCellHeight = 18;
constexpr int kCaptionWidth = 112;
constexpr int kKeyWidth = 40;
constexpr int kPlayheadMs = 25;
constexpr int kWidestCell = 44;
constexpr int kBarRoom = 48;      // beside the buttons' own widths, so they never touch
const QSize kScreenRoom(40, 80);  // left free around the window on a small screen

// Wide cells for a bar, narrower as the bars grow, so 64 steps still fit a laptop screen.
int CellWidth(int length) {
    if (length <= 16) return 30;
    if (length <= 32) return 24;
    return 16;
}

QString CellName(int slot, int step) {
    return QStringLiteral("btnStep") + Q(SlotTable[slot].Key) + QStringLiteral("_") +
           QString::number(step + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

StepCell::StepCell(int step, QWidget* parent) : QAbstractButton(parent), step_(step) {
    // The window gives the Tab stop to one cell at a time.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
}

void StepCell::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            Q_EMIT MoveAsked(-1, 0);
            return;
        case Qt::Key_Down:
            Q_EMIT MoveAsked(1, 0);
            return;
        case Qt::Key_Left:
            Q_EMIT MoveAsked(0, -1);
            return;
        case Qt::Key_Right:
            Q_EMIT MoveAsked(0, 1);
            return;
        default:
            QAbstractButton::keyPressEvent(event);
    }
}

void StepCell::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    Q_EMIT Focused();
}

void StepCell::SetHit(bool hit) {
    if (hit == hit_) return;
    hit_ = hit;
    update();
}

void StepCell::SetPlaying(bool playing) {
    if (playing == playing_) return;
    playing_ = playing;
    update();
}

void StepCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect box = rect().adjusted(1, 1, -2, -2);
    const bool shaded = (step_ / kStepsPerBeat) % 2 == 1;
    painter.fillRect(box, hit_ ? kHitBlue : (shaded ? kRestShaded : kRestLight));
    painter.setPen(underMouse() || hasFocus() ? Qt::black : kCellFrame);
    painter.drawRect(box);
    if (playing_) {
        painter.fillRect(QRect(box.left() + 1, box.bottom() - 3, box.width() - 1, 3), kPlayingMark);
    }
}

// ---------------------------------------------------------------------------------------------

TfrmKitAudition::TfrmKitAudition(AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state) {
    setObjectName(QStringLiteral("KitAuditionWindow"));
    setWindowTitle(QStringLiteral("Kit Audition"));
    const QFont plain = PixelFont(kTahoma, 11);
    setFont(plain);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(6);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumHeight(25);
        // Room around the words, as the main window's buttons have.
        b->setMinimumWidth(std::max(75, b->fontMetrics().horizontalAdvance(text) + 24));
        bar->addWidget(b);
        return b;
    };
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        // The stand-in font draws a little wider than it measures: room for the last letter.
        QString shown = text;
        shown.remove(QLatin1Char('&'));
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(shown) + 4);
        bar->addWidget(l);
    };
    play_ = button("btnKitPlay", QStringLiteral("Play"));
    stop_ = button("btnKitStop", QStringLiteral("Stop"));
    bar->addSpacing(12);

    tempo_ = new QSpinBox(this);
    tempo_->setObjectName(QStringLiteral("edKitTempo"));
    tempo_->setRange(kLowestTempo, kHighestTempo);
    tempo_->setSuffix(QStringLiteral(" BPM"));
    tempo_->setKeyboardTracking(false);
    label(QStringLiteral("&Tempo"), tempo_);
    bar->addWidget(tempo_);

    length_ = new QComboBox(this);
    length_->setObjectName(QStringLiteral("cbKitSteps"));
    for (int steps : kKitLengths) length_->addItem(QString::number(steps), steps);
    label(QStringLiteral("St&eps"), length_);
    bar->addWidget(length_);
    bar->addStretch(1);

    auto* open = button("btnKitOpenPattern", QStringLiteral("Open Pattern..."));
    auto* save = button("btnKitSavePattern", QStringLiteral("Save Pattern..."));
    auto* openMidi = button("btnKitOpenMidi", QStringLiteral("Open MIDI..."));
    auto* saveMidi = button("btnKitSaveMidi", QStringLiteral("Save MIDI..."));
    bar->addSpacing(12);
    bars_ = new QSpinBox(this);
    bars_->setObjectName(QStringLiteral("edKitBars"));
    bars_->setRange(1, kMostBars);
    bars_->setKeyboardTracking(false);
    // Where the window stops the bar count and the steps, it says why.
    bars_->setToolTip(Q(KitRenderLimitText()));
    bars_->setAccessibleDescription(Q(KitRenderLimitText()));
    length_->setToolTip(Q(KitRenderLimitText()));
    label(QStringLiteral("&Bars"), bars_);
    bar->addWidget(bars_);
    auto* exportWav = button("btnKitExportWav", QStringLiteral("Export WAV..."));
    outer->addLayout(bar);

    grid_ = new QWidget;
    grid_->setObjectName(QStringLiteral("KitGrid"));
    Fill(grid_, Qt::white);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setHorizontalSpacing(0);
    gridLayout_->setVerticalSpacing(0);
    QFont bold = plain;
    bold.setBold(true);
    for (int slot = 0; slot < SlotCount; ++slot) {
        const SoundSlot& s = SlotTable[slot];
        const QString key = Q(s.Key);
        // The row's colour band runs under its caption, key and cells.
        auto* band = new QFrame(grid_);
        band->setObjectName(QStringLiteral("KitRow") + key);
        Fill(band, PanelColour(s.Panel));
        gridLayout_->addWidget(band, slot + 1, 0, 1, -1);
        auto* caption = new QLabel(Q(s.Caption), grid_);
        caption->setObjectName(QStringLiteral("lblKitCaption") + key);
        caption->setFont(bold);
        caption->setFixedSize(kCaptionWidth, kCellHeight);
        caption->setIndent(6);
        SetTextColour(caption, Qt::black);
        gridLayout_->addWidget(caption, slot + 1, 0);
        auto* keyLabel = new QLabel(key, grid_);
        keyLabel->setObjectName(QStringLiteral("lblKitKey") + key);
        keyLabel->setFixedSize(kKeyWidth, kCellHeight);
        SetTextColour(keyLabel, Qt::black);
        gridLayout_->addWidget(keyLabel, slot + 1, 1);
    }

    // The grid keeps its own width, at the left; the bands end with its last step.
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("KitGridHolder"));
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(grid_, 0, Qt::AlignLeft | Qt::AlignTop);
    holderLayout->addStretch(1);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("KitScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(holder);
    // The grid's cell is the Tab stop, and scrolls the grid into sight itself.
    scroll_->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll_, 1);
    bar_ = bar;

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblKitStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status_->setIndent(3);
    // A long path never widens the window: the line cuts it, the tooltip holds it all.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // As high empty as with a text: the grid above never gives up a row to it.
    status_->setFixedHeight(status_->fontMetrics().height() + 2 * status_->frameWidth() + 2);
    outer->addWidget(status_);
    ownUi_ = std::make_unique<WindowUi>(state_.ui, *this, status_);
    state_.kitUi.emplace(ownUi_->ForCommands());

    // Return presses the button that has the focus, and plays from anywhere else.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(true);
    play_->setDefault(true);

    connect(play_, &QPushButton::clicked, this, [this] { Play(); });
    connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
    connect(open, &QPushButton::clicked, this, [this] { Run([&] { OpenKitPattern(state_); }); });
    connect(save, &QPushButton::clicked, this, [this] { Run([&] { SaveKitPattern(state_); }); });
    connect(openMidi, &QPushButton::clicked, this, [this] { Run([&] { OpenKitMidi(state_); }); });
    connect(saveMidi, &QPushButton::clicked, this, [this] { Run([&] { SaveKitMidi(state_); }); });
    connect(exportWav, &QPushButton::clicked, this, [this] { Run([&] { ExportKitWav(state_); }); });
    connect(tempo_, &QSpinBox::valueChanged, this,
            [this](int bpm) { Run([&] { SetKitTempo(state_, bpm); }); });
    connect(bars_, &QSpinBox::valueChanged, this,
            [this](int bars) { Run([&] { SetKitBars(state_, bars); }); });
    connect(length_, &QComboBox::activated, this, [this](int index) {
        const int steps = length_->itemData(index).toInt();
        Run([&] { SetKitLength(state_, steps); });
    });

    loop_.setSingleShot(true);
    loop_.setTimerType(Qt::PreciseTimer);
    connect(&loop_, &QTimer::timeout, this, [this] { NextLoop(); });
    playhead_.setInterval(kPlayheadMs);
    connect(&playhead_, &QTimer::timeout, this, [this] { ShowPlayingStep(); });

    Refresh();
    ShowPlayState();
    // Over the middle of the main window, but all of it on the screen.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    QRect place(QPoint(), size());
    place.moveCenter(parent ? parent->frameGeometry().center() : room.center());
    move(std::clamp(place.x(), room.x(), std::max(room.x(), room.right() - width())),
         std::clamp(place.y(), room.y(), std::max(room.y(), room.bottom() - height())));
}

void TfrmKitAudition::FitTheGrid() {
    gridLayout_->activate();
    const QSize grid = grid_->sizeHint();
    const QMargins margins = layout()->contentsMargins();
    QSize wanted(std::max(grid.width() + scroll_->verticalScrollBar()->sizeHint().width(),
                          bar_->sizeHint().width() + kBarRoom) +
                     margins.left() + margins.right(),
                 grid.height() + bar_->sizeHint().height() + status_->sizeHint().height() +
                     2 * layout()->spacing() + margins.top() + margins.bottom());
    // All 24 rows where the screen has the room; the grid scrolls where it has not.
    if (const QScreen* screen = this->screen()) {
        wanted = wanted.boundedTo(screen->availableGeometry().size() - kScreenRoom);
    }
    resize(wanted);
    // A wider grid stays on the screen.
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        const QRect frame = frameGeometry();
        const int x =
            std::clamp(frame.x(), room.x(), std::max(room.x(), room.right() + 1 - frame.width()));
        const int y =
            std::clamp(frame.y(), room.y(), std::max(room.y(), room.bottom() + 1 - frame.height()));
        if (x != frame.x() || y != frame.y()) move(x, y);
    }
}

// The state belongs to the main window, which is already taken apart when its child windows
// go: nothing of it is touched here. The timers end with the window.
TfrmKitAudition::~TfrmKitAudition() = default;

template <typename F>
void TfrmKitAudition::Run(F&& command) {
    RunCommand(KitUi(state_), std::forward<F>(command));
    Refresh();
}

void TfrmKitAudition::BuildCells() {
    for (auto& row : cells_) {
        for (StepCell* cell : row) delete cell;
        row.clear();
    }
    for (QLabel* number : grid_->findChildren<QLabel*>(QStringLiteral("lblKitBeat"))) {
        delete number;
    }
    const int length = state_.kit.length;
    // A short grid widens its cells to the buttons above it rather than leave a bare strip,
    // as far as the screen has room.
    const QMargins margins = layout()->contentsMargins();
    int across = bar_->sizeHint().width() + kBarRoom;
    if (const QScreen* screen = this->screen()) {
        across = std::min(across, screen->availableGeometry().width() - kScreenRoom.width() -
                                      margins.left() - margins.right());
    }
    const int besideCells =
        kCaptionWidth + kKeyWidth + scroll_->verticalScrollBar()->sizeHint().width();
    const int width =
        std::max(CellWidth(length), std::min(kWidestCell, (across - besideCells) / length));
    for (int step = 0; step < kMostKitSteps; ++step) {
        gridLayout_->setColumnMinimumWidth(step + 2, step < length ? width : 0);
        gridLayout_->setColumnStretch(step + 2, 0);
    }
    // The steps counted over the grid, at the first step of each beat.
    QFont small = PixelFont(kTahoma, 10);
    for (int step = 0; step < length; step += kStepsPerBeat) {
        auto* number = new QLabel(QString::number(step + 1), grid_);
        number->setObjectName(QStringLiteral("lblKitBeat"));
        number->setFont(small);
        SetTextColour(number, kCellFrame);
        number->setFixedHeight(kCellHeight);
        gridLayout_->addWidget(number, 0, step + 2, 1, std::min(kStepsPerBeat, length - step));
        number->show();
    }
    for (int slot = 0; slot < SlotCount; ++slot) {
        for (int step = 0; step < length; ++step) {
            auto* cell = new StepCell(step, grid_);
            cell->setObjectName(CellName(slot, step));
            cell->setFixedSize(width, kCellHeight);
            cell->setToolTip(Q(SlotTable[slot].Caption) + QStringLiteral(", step ") +
                             QString::number(step + 1));
            connect(cell, &StepCell::clicked, this,
                    [this, slot, step] { Run([&] { ToggleKitStep(state_, slot, step); }); });
            connect(cell, &StepCell::Focused, this,
                    [this, slot, step] { TakeAsCurrent(slot, step); });
            connect(cell, &StepCell::MoveAsked, this, [this, slot, step](int rows, int steps) {
                MoveFocus(slot, step, rows, steps);
            });
            gridLayout_->addWidget(cell, slot + 1, step + 2);
            cell->show();
            cells_[static_cast<std::size_t>(slot)].push_back(cell);
        }
    }
    shownLength_ = length;
    playingStep_ = -1;
    TakeAsCurrent(currentSlot_, std::min(currentStep_, length - 1));
    FitTheGrid();
}

void TfrmKitAudition::TakeAsCurrent(int slot, int step) {
    auto cell = [this](int row, int column) -> StepCell* {
        const auto& cells = cells_[static_cast<std::size_t>(row)];
        return column >= 0 && column < static_cast<int>(cells.size())
                   ? cells[static_cast<std::size_t>(column)]
                   : nullptr;
    };
    if (StepCell* before = cell(currentSlot_, currentStep_)) before->setFocusPolicy(Qt::ClickFocus);
    currentSlot_ = slot;
    currentStep_ = step;
    if (StepCell* now = cell(slot, step)) now->setFocusPolicy(Qt::StrongFocus);
}

void TfrmKitAudition::MoveFocus(int slot, int step, int rows, int steps) {
    const int row = std::clamp(slot + rows, 0, SlotCount - 1);
    const int column = std::clamp(step + steps, 0, shownLength_ - 1);
    StepCell* cell = cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    cell->setFocus(Qt::OtherFocusReason);
    scroll_->ensureWidgetVisible(cell);
}

void TfrmKitAudition::Refresh() {
    const KitGrid& kit = state_.kit;
    {
        const QSignalBlocker blockTempo(tempo_), blockBars(bars_), blockLength(length_);
        tempo_->setValue(kit.tempo);
        // Neither choice offers what Export WAV would refuse: more than 1024 steps in all.
        bars_->setMaximum(MostKitBars(kit.length));
        bars_->setValue(kit.bars);
        int index = length_->findData(kit.length);
        if (index < 0) {
            // A pattern opened with a length of its own keeps it, beside the usual ones.
            length_->addItem(QString::number(kit.length), kit.length);
            index = length_->count() - 1;
        }
        length_->setCurrentIndex(index);
        if (auto* items = qobject_cast<QStandardItemModel*>(length_->model())) {
            for (int i = 0; i < length_->count(); ++i) {
                items->item(i)->setEnabled(KitLengthFits(length_->itemData(i).toInt(), kit.bars));
            }
        }
    }
    if (kit.length != shownLength_) BuildCells();
    for (int slot = 0; slot < SlotCount; ++slot) {
        const std::vector<bool>& hits = kit.hits[static_cast<std::size_t>(slot)];
        const std::vector<StepCell*>& row = cells_[static_cast<std::size_t>(slot)];
        for (std::size_t step = 0; step < row.size(); ++step) {
            row[step]->SetHit(step < hits.size() && hits[step]);
        }
    }
}

void TfrmKitAudition::Play() {
    int ms = 0;
    RunCommand(KitUi(state_), [&] { ms = StartKitAudition(state_); });
    if (ms <= 0) {
        loop_.stop();
        playhead_.stop();
        ShowPlayingStep();
        ShowPlayState();
        return;
    }
    clock_.start();
    loopStart_ = 0;
    loopMs_ = ms;
    loop_.start(ms);
    playhead_.start();
    ShowPlayingStep();
    ShowPlayState();
}

void TfrmKitAudition::NextLoop() {
    int ms = 0;
    RunCommand(KitUi(state_), [&] { ms = NextKitLoop(state_); });
    if (ms <= 0) {
        Stop();
        return;
    }
    // Timed from where this loop was due, not from when the timer woke: rendering takes a
    // moment, and the beat must not drift by it.
    loopStart_ += loopMs_;
    loopMs_ = ms;
    loop_.start(static_cast<int>(std::max<qint64>(0, loopStart_ + ms - clock_.elapsed())));
}

void TfrmKitAudition::Stop() {
    loop_.stop();
    playhead_.stop();
    RunCommand(KitUi(state_), [&] { StopKitAudition(state_); });
    ShowPlayingStep();
    ShowPlayState();
}

void TfrmKitAudition::ShowPlayState() {
    // Play stays pressable: pressed again it starts the pattern from its first step.
    play_->setText(loop_.isActive() ? QStringLiteral("Playing") : QStringLiteral("Play"));
    stop_->setEnabled(loop_.isActive());
}

void TfrmKitAudition::ShowPlayingStep() {
    int step = -1;
    if (loop_.isActive()) {
        step = KitStepAt(state_.kit, clock_.elapsed() - loopStart_);
    }
    if (step == playingStep_) return;
    for (const auto& row : cells_) {
        if (playingStep_ >= 0 && playingStep_ < static_cast<int>(row.size())) {
            row[static_cast<std::size_t>(playingStep_)]->SetPlaying(false);
        }
        if (step >= 0 && step < static_cast<int>(row.size())) {
            row[static_cast<std::size_t>(step)]->SetPlaying(true);
        }
    }
    playingStep_ = step;
}

void TfrmKitAudition::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // What a focused button or box did not take.
            Play();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void TfrmKitAudition::closeEvent(QCloseEvent* event) {
    // A closed window plays on no more; a minimised one does.
    if (state_.kitPlaying || loop_.isActive()) Stop();
    QWidget::closeEvent(event);
}

}  // namespace brevik
