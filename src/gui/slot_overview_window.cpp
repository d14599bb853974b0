/*
 * Shows each slot of SlotTable as a row in its panel colour: the sound as the machine plays it,
 * drawn across the slot's capacity, then the used share, the peak, the loudness and any marks. The
 * constructor measures the column widths from the fonts once and builds the heading and every row
 * with those same widths, so the columns line up. It then sizes the window to hold all rows where
 * the screen allows, and places it. Each showing and each Refresh fetch the reports and loudness
 * through the window's own WindowUi, fill the rows, and widen the window when marks outgrow their
 * column. SlotWaveform reduces a sound to one min/max pair per pixel column when it is set, and
 * paints from those pairs.
 */
#include "gui/slot_overview_window.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLine>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

#include "commands/encoding_commands.h"
#include "commands/slot_overview_commands.h"
#include "gui/look.h"
#include "gui/window_ui.h"

namespace brevik {

namespace {

// ShowReport colours the marks red when a row has any, and grey when it shows "empty" or nothing.
const QColor kMarkRed(204, 0, 0);
const QColor kQuietGrey(96, 96, 96);
const QColor kWaveBlue(0, 0, 160);
const QColor kWaveGround(255, 255, 255);
const QColor kWaveAxis(210, 210, 210);
const QColor kWaveFrame(128, 128, 128);

// The heading and every row share these, and the heading takes one pixel more at each side, so the
// heading labels stand over the row columns.
constexpr int kRowMarginX = 8;
constexpr int kRowMarginY = 2;
constexpr int kColumnGap = 10;

// Measured on what the chip plays, so a tenth of a LU off what Balance Levels reports of the
// source files.
constexpr char kLoudnessHeading[] = "Loudness (as encoded)";

// `at` moved so that `size` from it lies within the room from `low`, where it fits.
int Inside(int at, int low, int roomSize, int size) {
    // Example: at 900, low 0, roomSize 1000, size 300 gives clamp(900, 0, 700) = 700. When size
    // exceeds the room, the upper bound falls to low, so the start stays in view.
    return std::clamp(at, low, low + std::max(0, roomSize - size));
}

// A label of one column: `width` wide, or taking what is left when width is 0.
QLabel* AddColumnLabel(QWidget* parent, QBoxLayout* layout, const QString& name, const QFont& font,
                       int width, Qt::Alignment alignment, const QString& text = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignVCenter);
    if (width > 0) label->setFixedWidth(width);
    // A width of 0 gets stretch factor 1, so in a row the marks column takes whatever width the
    // fixed columns leave.
    layout->addWidget(label, width > 0 ? 0 : 1);
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

SlotWaveform::SlotWaveform(QWidget* parent) : QWidget(parent) {
    // Fixed so the layouts never stretch it. paintEvent fills the whole rect, so Qt need not clear
    // the background first.
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Column c covers samples c*capacity/kWidth up to (c+1)*capacity/kWidth. A sound shorter than the
// slot stops the columns where it ends and leaves the rest blank. A capacity of 0 leaves no
// columns, so only the ground, axis and frame are painted.
void SlotWaveform::SetSound(const std::vector<std::int16_t>& heard, std::uint32_t capacitySamples) {
    columns_.clear();
    if (capacitySamples == 0) {
        update();
        return;
    }
    // Held as 64-bit so that c * capacity cannot overflow for a large slot.
    const std::uint64_t capacity = capacitySamples;
    // Samples past the capacity are never drawn.
    const std::uint64_t count = std::min<std::uint64_t>(heard.size(), capacity);
    for (std::uint64_t c = 0; c < kWidth; ++c) {
        const std::uint64_t begin = c * capacity / kWidth;
        if (begin >= count) break;
        // A slot smaller than the width gives columns of one sample each.
        const std::uint64_t end =
            std::clamp<std::uint64_t>((c + 1) * capacity / kWidth, begin + 1, count);
        // Example for a 100-sample slot and a width of 250: column 3 has begin 300/250 = 1 and end
        // 400/250 = 1, clamped to 2. That column shows sample 1 alone, as columns 2 and 4 do too.
        const auto [low, high] =
            std::minmax_element(heard.begin() + static_cast<std::ptrdiff_t>(begin),
                                heard.begin() + static_cast<std::ptrdiff_t>(end));
        // Stored as (lowest, highest) of the column's samples.
        columns_.emplace_back(*low, *high);
    }
    update();
}

void SlotWaveform::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kWaveGround);
    const int mid = kHeight / 2;
    painter.setPen(kWaveAxis);
    painter.drawLine(1, mid, kWidth - 2, mid);

    // Full scale reaches one pixel inside the frame.
    const double scale = (kHeight / 2.0 - 1.5) / 32768.0;
    std::vector<QLine> lines;
    lines.reserve(columns_.size());
    for (std::size_t x = 0; x < columns_.size(); ++x) {
        // The highest sample gives the top, since y grows downward. The cast truncates toward
        // zero, so quiet columns stay on the axis line.
        const int top = mid - static_cast<int>(columns_[x].second * scale);
        const int bottom = mid - static_cast<int>(columns_[x].first * scale);
        lines.emplace_back(static_cast<int>(x), top, static_cast<int>(x), bottom);
    }
    painter.setPen(kWaveBlue);
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));

    // The frame is drawn last, over any column that reaches the edge.
    painter.setPen(kWaveFrame);
    painter.setBrush(Qt::NoBrush);
    // Shrunk by one pixel so the right and bottom lines of the one-pixel pen fall inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------------------------

TfrmSlotOverview::TfrmSlotOverview(AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state) {
    setObjectName(QStringLiteral("frmSlotOverview"));
    setWindowTitle(QStringLiteral("Slot Overview"));
    const QFont plain = PixelFont(kTahoma, 11);
    QFont bold = plain;
    bold.setBold(true);
    setFont(plain);
    const Columns widths = MeasureColumns(plain, bold);
    // The width the marks column was built with; WidenForTheRows measures any growth against it.
    marksWidth_ = widths.marks;

    // No status line of its own: what it says goes in boxes over it.
    ownUi_ = std::make_unique<WindowUi>(state_.ui, *this, nullptr);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(6);
    QWidget* heading = BuildHeading(bold, widths);
    outer->addWidget(heading);

    // Made without a parent; setWidget below gives it to the scroll area.
    QWidget* table = BuildRows(plain, bold, widths);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ovScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(table);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    // The encoding the rows are heard with, as Create BIN will write them.
    encoding_ = new QLabel(this);
    encoding_->setObjectName(QStringLiteral("lblEncoding"));
    buttons->addWidget(encoding_);
    buttons->addStretch(1);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    refresh->setObjectName(QStringLiteral("btnRefresh"));
    refresh->setFixedSize(75, 25);
    connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
    // The window's one button is its default: Return refreshes wherever the focus is.
    refresh->setAutoDefault(true);
    refresh->setDefault(true);
    refresh_ = refresh;
    buttons->addWidget(refresh);
    outer->addLayout(buttons);

    // All 24 rows at once where the screen has the room; the rows scroll where it has not.
    // Beside the rows: the margins, the headings, the button and the spacing between them.
    const QSize rows = table->sizeHint();
    const QSize wanted(
        rows.width() + 16 + scroll->verticalScrollBar()->sizeHint().width(),
        rows.height() + 16 + heading->sizeHint().height() + refresh->height() + 2 * 6);
    // The width needed at the measured marks width; WidenForTheRows adds only what wider marks
    // need on top of it.
    fullWidth_ = wanted.width();
    PlaceOnScreen(wanted, parent);
}

// Each column is as wide as the wider of its bold heading and a plain sample of its widest value,
// plus four pixels. The caption column also covers every slot's caption.
TfrmSlotOverview::Columns TfrmSlotOverview::MeasureColumns(const QFont& plain, const QFont& bold) {
    const QFontMetrics p(plain), b(bold);
    Columns c;
    for (const SoundSlot& s : SlotTable) {
        c.caption = std::max(c.caption, b.horizontalAdvance(Q(s.Caption)));
    }
    c.caption = std::max(c.caption, b.horizontalAdvance(QStringLiteral("Slot")));
    c.used = std::max(p.horizontalAdvance(QStringLiteral("100 %")),
                      b.horizontalAdvance(QStringLiteral("Used")));
    c.peak = std::max(p.horizontalAdvance(QStringLiteral("-88.8 dBFS")),
                      b.horizontalAdvance(QStringLiteral("Peak")));
    c.loudness = std::max(p.horizontalAdvance(QStringLiteral("-88.8 LUFS")),
                          b.horizontalAdvance(QString::fromLatin1(kLoudnessHeading)));
    // Room for the usual one or two marks; the column and the window widen for more.
    c.marks = p.horizontalAdvance(QStringLiteral("longer than the slot, not 31250 Hz, clipping"));
    c.caption += 4;
    c.used += 4;
    c.peak += 4;
    c.loudness += 4;
    return c;
}

// Column headings over the rows.
QWidget* TfrmSlotOverview::BuildHeading(const QFont& bold, const Columns& widths) {
    auto* heading = new QWidget(this);
    heading->setObjectName(QStringLiteral("ovHeading"));
    auto* headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(kRowMarginX + 1, 0, kRowMarginX + 1, 0);
    headingLayout->setSpacing(kColumnGap);
    auto headingLabel = [&](const char* name, const char* text, int width, Qt::Alignment align) {
        AddColumnLabel(heading, headingLayout, QString::fromLatin1(name), bold, width, align,
                       QString::fromLatin1(text));
    };
    // The labels are in the same order and widths as the row columns in BuildRows, so a column
    // changed in one must change in the other.
    headingLabel("ovHeadSlot", "Slot", widths.caption, Qt::AlignLeft);
    headingLabel("ovHeadWave", "As the machine plays it (full width: the slot's capacity)",
                 SlotWaveform::kWidth, Qt::AlignLeft);
    headingLabel("ovHeadUsed", "Used", widths.used, Qt::AlignRight);
    headingLabel("ovHeadPeak", "Peak", widths.peak, Qt::AlignRight);
    headingLabel("ovHeadLoudness", kLoudnessHeading, widths.loudness, Qt::AlignRight);
    headingLabel("ovHeadMarks", "Marks", 0, Qt::AlignLeft);
    return heading;
}

QWidget* TfrmSlotOverview::BuildRows(const QFont& plain, const QFont& bold, const Columns& widths) {
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("ovRows"));
    auto* tableLayout = new QVBoxLayout(table);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    // rows_ is indexed by slot number, which ShowReport relies on.
    for (int slot = 0; slot < SlotCount; ++slot) {
        const SoundSlot& s = SlotTable[slot];
        const QString key = Q(s.Key);
        auto* row = new QFrame(table);
        row->setObjectName(QStringLiteral("ovRow") + key);
        Fill(row, PanelColour(s.Panel));
        SetTextColour(row, Qt::black);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(kRowMarginX, kRowMarginY, kRowMarginX, kRowMarginY);
        rowLayout->setSpacing(kColumnGap);

        AddColumnLabel(row, rowLayout, QStringLiteral("ovCaption") + key, bold, widths.caption,
                       Qt::AlignLeft, Q(s.Caption));
        Row& r = rows_[static_cast<std::size_t>(slot)];
        r.wave = new SlotWaveform(row);
        r.wave->setObjectName(QStringLiteral("ovWave") + key);
        rowLayout->addWidget(r.wave);
        r.used = AddColumnLabel(row, rowLayout, QStringLiteral("ovUsed") + key, plain, widths.used,
                                Qt::AlignRight);
        r.peak = AddColumnLabel(row, rowLayout, QStringLiteral("ovPeak") + key, plain, widths.peak,
                                Qt::AlignRight);
        r.loudness = AddColumnLabel(row, rowLayout, QStringLiteral("ovLoudness") + key, plain,
                                    widths.loudness, Qt::AlignRight);
        r.marks = AddColumnLabel(row, rowLayout, QStringLiteral("ovMarks") + key, plain, 0,
                                 Qt::AlignLeft);
        // A minimum rather than a fixed width, so ShowReport can raise it for long marks.
        r.marks->setMinimumWidth(widths.marks);
        tableLayout->addWidget(row);
    }
    return table;
}

void TfrmSlotOverview::PlaceOnScreen(QSize size, const QWidget* mainWindow) {
    // Without a main window, the window is centred on the primary screen; without any screen, it
    // is only sized.
    const QScreen* screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        resize(size);
        return;
    }
    const QRect room = screen->availableGeometry();
    // The size is kept 40 by 80 pixels short of the available area. The window is then centred
    // over the main window's frame and pulled back inside the screen by Inside.
    size = size.boundedTo(room.size() - QSize(40, 80));
    resize(size);
    QRect place(QPoint(), size);
    place.moveCenter(mainWindow ? mainWindow->frameGeometry().center() : room.center());
    move(Inside(place.x(), room.x(), room.width(), size.width()),
         Inside(place.y(), room.y(), room.height(), size.height()));
}

// Marks wider than their column widen the window as far as the screen allows; the rows scroll
// sideways for the rest.
void TfrmSlotOverview::WidenForTheRows() {
    int widestMarks = marksWidth_;
    for (const Row& r : rows_) widestMarks = std::max(widestMarks, r.marks->minimumWidth());
    // Example: fullWidth_ 900, marksWidth_ 250 and widest marks 400 need 1050. The window only
    // grows here and never narrows.
    const int needed = fullWidth_ + widestMarks - marksWidth_;
    if (needed <= width()) return;
    const QScreen* screen = this->screen();
    if (!screen) {
        resize(needed, height());
        return;
    }
    const QRect room = screen->availableGeometry();
    // Never below the current width, so a window already wider than the screen less 40 pixels is
    // not shrunk.
    const int widest = std::max(width(), room.width() - 40);
    const int newWidth = std::min(needed, widest);
    // Wider on both sides, so it stays centred where it was, but all of it on the screen.
    const int left = x() - (newWidth - width()) / 2;
    resize(newWidth, height());
    move(Inside(left, room.x(), room.width(), newWidth), y());
}

// Nothing of the state is touched: it may be gone already, with the main window.
TfrmSlotOverview::~TfrmSlotOverview() = default;

// A plain window has no dialog's key handling, so Esc and Return are handled here; other keys go
// on to QWidget.
void TfrmSlotOverview::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            refresh_->click();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void TfrmSlotOverview::showEvent(QShowEvent* event) {
    // Filled before the window appears, so its first paint already shows the slots as they are
    // now.
    Refresh();
    QWidget::showEvent(event);
}

void TfrmSlotOverview::Refresh() {
    std::vector<SlotReport> reports;
    std::vector<std::optional<double>> loudness;
    // If either list does not come back with one entry per slot, the rows keep what they showed
    // before. The encoding label is updated either way.
    RunCommand(ownUi_->ForCommands(), [&] {
        reports = OverviewReports(state_);
        loudness = OverviewLoudness(reports);
    });
    encoding_->setText(QString::fromStdString(EncodingText(state_.encoding)));
    if (reports.size() != SlotCount || loudness.size() != SlotCount) return;
    for (int slot = 0; slot < SlotCount; ++slot) {
        const auto i = static_cast<std::size_t>(slot);
        ShowReport(slot, reports[i], loudness[i]);
    }
    // Run after every row has set its marks width, so the widest marks decide.
    WidenForTheRows();
}

void TfrmSlotOverview::ShowReport(int slot, const SlotReport& report,
                                  std::optional<double> loudness) {
    const SoundSlot& s = SlotTable[slot];
    Row& r = rows_[static_cast<std::size_t>(slot)];
    // The capacity is halved because SetSound takes it in samples, not bytes.
    r.wave->SetSound(report.heard, s.CapacityBytes / 2);
    r.used->setText(QString::number(report.usedPercent) + QStringLiteral(" %"));
    // A peak that IsSilentPeak reports as silence shows as "-" rather than a number.
    r.peak->setText(IsSilentPeak(report.peakDbfs)
                        ? QStringLiteral("-")
                        : QString::number(report.peakDbfs, 'f', 1) + QStringLiteral(" dBFS"));
    r.loudness->setText(loudness ? QString::number(*loudness, 'f', 1) + QStringLiteral(" LUFS")
                                 : QStringLiteral("-"));
    QStringList marks;
    for (const std::string& mark : ReportMarks(report)) marks << QString::fromStdString(mark);
    if (!marks.isEmpty()) {
        r.marks->setText(marks.join(QStringLiteral(", ")));
        SetTextColour(r.marks, kMarkRed);
    } else {
        // With no marks, only an empty slot says so; otherwise the column is blank.
        r.marks->setText(report.empty ? QStringLiteral("empty") : QString());
        SetTextColour(r.marks, kQuietGrey);
    }
    // The whole text always: a narrow window scrolls the rows rather than cut the marks.
    r.marks->setMinimumWidth(
        std::max(marksWidth_, r.marks->fontMetrics().horizontalAdvance(r.marks->text())));
}

}  // namespace brevik
