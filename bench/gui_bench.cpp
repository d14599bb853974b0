// Timings of the slot overview window, under the offscreen platform: reading 24 full slots
// and painting the window into an image, as Tools > Slot Overview and Refresh do.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include "commands/app_state.h"
#include "core/audio/wav_header.h"
#include "core/eprom/slot_table.h"
#include "gui/look.h"
#include "gui/slot_overview_window.h"

namespace {

using namespace brevik;

// 24 WAV files, each exactly filling its slot with a loud, busy sound (every pixel column of
// every waveform has something to draw).
struct FullKit {
    QTemporaryDir dir;
    SlotTexts texts;
    FullKit() {
        for (int i = 0; i < SlotCount; ++i) {
            const SoundSlot& s = SlotTable[i];
            texts[i] = (dir.path() + u'/' + QString::fromLatin1(s.Key.data(), s.Key.size()) +
                        QStringLiteral(".wav"))
                           .toStdString();
            std::FILE* f = std::fopen(texts[i].c_str(), "wb");
            auto header = WavHeader44(kSlotSampleRate, s.CapacityBytes);
            std::fwrite(header.data(), 1, header.size(), f);
            for (std::uint32_t k = 0; k < s.CapacityBytes / 2; ++k) {
                const auto v = static_cast<std::int16_t>((k * 2731) % 60000 - 30000);
                std::fputc(v & 0xFF, f);
                std::fputc((v >> 8) & 0xFF, f);
            }
            std::fclose(f);
        }
    }
};

// The slot texts of the kit; nothing here is ever asked of the user.
class KitUi final : public Dialogs, public SlotView {
  public:
    explicit KitUi(const SlotTexts& texts) : texts_(texts) {}
    Answer ShowMessage(const std::string&, const std::string&, Buttons, Icon) override {
        return Answer::Cancel;
    }
    void ReportError(const std::string&) override {}
    std::optional<std::string> RunFileDialog(const FileDialogRequest&) override { return {}; }
    std::optional<std::uint32_t> RunSampleRateDialog() override { return {}; }
    std::optional<PrepareChoice> RunPrepareDialog(const std::string&, int) override { return {}; }
    std::optional<std::vector<int>> RunKitImportDialog(const KitTable&) override { return {}; }
    std::optional<std::string> AskText(const std::string&, const std::string&,
                                       const std::string&) override {
        return {};
    }
    std::optional<int> AskChoice(const std::string&, const std::string&,
                                 const std::vector<std::string>&, int) override {
        return {};
    }
    void StopSound() override {}
    void KitPatternChanged() override {}
    void SetStatusText(const std::string&) override {}
    void BeginBusy() override {}
    void EndBusy() override {}
    void PaintNow() override {}
    std::string SlotText(int slot) const override { return texts_.at(slot); }
    void SetSlotText(int, const std::string&) override {}
    void SetSlotGauge(int, int) override {}
    void PlaySound(const std::string&) override {}
    bool OpenDocument(const std::string&) override { return false; }
    void ShowAboutBox() override {}
    void CloseMainWindow() override {}
    void ShowVastbankDialog() override {}
    void CloseVastbankDialog() override {}
    std::string BankText(int) override { return {}; }
    void SetBankText(int, const std::string&) override {}

  private:
    const SlotTexts& texts_;
};

// The window wide and tall enough for all 24 rows and their marks, shown once, as the user
// sees it on a large screen (the offscreen screen is smaller than the window).
struct ShownOverview {
    FullKit kit;
    KitUi ui{kit.texts};
    AppState state{Ui{ui, ui}};
    TfrmSlotOverview window{state};
    QImage image;
    ShownOverview() {
        const QSize rows = window.findChild<QWidget*>(QStringLiteral("ovRows"))->sizeHint();
        window.resize(rows.width() + 40, rows.height() + 80);
        window.show();
        QCoreApplication::processEvents();
        image = QImage(window.size(), QImage::Format_ARGB32_Premultiplied);
    }
};

void OverviewRefreshAndRender(benchmark::State& st) {
    ShownOverview o;
    for (auto _ : st) {
        o.window.Refresh();
        o.window.render(&o.image);
        benchmark::DoNotOptimize(o.image.bits());
    }
}
BENCHMARK(OverviewRefreshAndRender)->Unit(benchmark::kMillisecond);

// The painting alone, as when the window is uncovered.
void OverviewRender(benchmark::State& st) {
    ShownOverview o;
    for (auto _ : st) {
        o.window.render(&o.image);
        benchmark::DoNotOptimize(o.image.bits());
    }
}
BENCHMARK(OverviewRender)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
