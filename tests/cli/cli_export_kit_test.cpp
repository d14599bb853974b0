// brevik-cli export-kit, and the exported kit played by a real client: Hydrogen's h2cli.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <sstream>

#include "cli/cli_fixture.h"
#include "cli/cli_run.h"
#include "core/eprom/drum_notes.h"
#include "core/eprom/kit_export.h"
#include "core/eprom/kit_render.h"
#include "core/eprom/slot_table.h"
#include "core/project/project_file.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::TempDir;

using test::Cli;
using test::CliRun;

// A drum-like sound: a short rise, then a tone decaying to a sixteenth by its end, its peak
// about `level`.
std::vector<std::int16_t> DrumSound(std::size_t length, double hz, int level) {
    std::vector<std::int16_t> s(length);
    const double decay = static_cast<double>(length) / 2.8;
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i);
        const double rise = std::min(1.0, t / 16.0);
        s[i] = static_cast<std::int16_t>(level * rise * std::exp(-t / decay) *
                                         std::sin(2 * std::numbers::pi * hz * t / 31250.0 + 0.3));
    }
    return s;
}

// A project with sounds in `keys`, each its own level, 2500 samples (80 ms) long or as long
// as `lengths` says, in dir.
void WriteKitProject(const TempDir& dir, const std::vector<std::string>& keys,
                     const std::vector<std::size_t>& lengths = {}) {
    SlotTexts texts;
    int n = 0;
    for (const std::string& key : keys) {
        test::WavFixture wav;
        const std::size_t length = static_cast<std::size_t>(n) < lengths.size()
                                       ? lengths[static_cast<std::size_t>(n)]
                                       : 2500;
        wav.samples = DrumSound(length, 90.0 + 40 * n, 30000 - 3500 * n);
        test::WriteWav(dir / (key + "_in.wav"), wav);
        texts[static_cast<std::size_t>(FindSlot(key))] = dir / (key + "_in.wav");
        ++n;
    }
    SaveProjectFile(dir / "kit.ini", texts, "");
}

TEST(CliExportKit, SaysEverySlotWrittenAndTheEmptyOnes) {
    TempDir dir;
    WriteKitProject(dir, {"BD1", "HHOP"});
    ASSERT_EQ(Cli({"build", dir / "kit.ini", "-o", dir / "kit.bin"}).status, 0);
    const CliRun r = Cli({"export-kit", dir / "kit.bin", "--format", "sfz", "-o", dir / "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each slot written: its key, its note, its file and how long it sounds.
    const KitSounds sounds = KitSoundsOfImage(test::ReadBytes(dir / "kit.bin"));
    for (const char* key : {"BD1", "HHOP"}) {
        char line[96];
        std::snprintf(
            line, sizeof line, "%-5s note %-3d %-9s %8.1f ms\n", key, DrumNoteOfSlot(FindSlot(key)),
            (std::string(key) + ".wav").c_str(),
            static_cast<double>(sounds[static_cast<std::size_t>(FindSlot(key))].size()) / 31.25);
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    }
    EXPECT_NE(r.out.find("BD1   note 36  BD1.wav "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("left out (empty): BD2 BD3 SD1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("wrote " + dir / "out/out.sfz"), std::string::npos) << r.out;
    EXPECT_EQ(test::Entries(dir / "out"),
              (std::vector<std::string>{"BD1.wav", "HHOP.wav", "out.sfz"}));

    // Again: in the way, and --force is the way out.
    const CliRun again = Cli({"export-kit", dir / "kit.bin", "--format", "sfz", "-o", dir / "out"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("use --force"), std::string::npos) << again.err;
    EXPECT_EQ(Cli({"export-kit", dir / "kit.bin", "--format", "sfz", "-o", dir / "out", "--force"})
                  .status,
              0);

    // A project: built in memory as build builds it; a missing file is named, its slot left
    // out, and the exit status is 1 as for build.
    const CliRun fromProject =
        Cli({"export-kit", dir / "kit.ini", "--format", "hydrogen", "-o", dir / "p"});
    ASSERT_EQ(fromProject.status, 0) << fromProject.err;
    EXPECT_EQ(test::ReadBytes(dir / "p/BD1.wav"), test::ReadBytes(dir / "out/BD1.wav"));
    SlotTexts texts;
    ASSERT_TRUE(LoadProjectFile(dir / "kit.ini", texts));
    texts[static_cast<std::size_t>(FindSlot("SD1"))] = dir / "gone.wav";
    SaveProjectFile(dir / "kit.ini", texts, "");
    const CliRun missing =
        Cli({"export-kit", dir / "kit.ini", "--format", "hydrogen", "-o", dir / "q"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("gone.wav"), std::string::npos) << missing.err;
    EXPECT_NE(missing.out.find("left out (empty): BD2 BD3 SD1"), std::string::npos) << missing.out;
    EXPECT_TRUE(test::Exists(dir / "q/drumkit.xml"));
}

TEST(CliExportKit, WrongCommandLinesAndInputsAreRefused) {
    TempDir dir;
    WriteKitProject(dir, {"BD1"});
    ASSERT_EQ(Cli({"build", dir / "kit.ini", "-o", dir / "kit.bin"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    } cases[] = {
        {{"export-kit", dir / "kit.bin", "-o", dir / "x"}, 2, "needs --format"},
        {{"export-kit", dir / "kit.bin", "--format", "ihex", "-o", dir / "x"},
         2,
         "--format needs hydrogen or sfz"},
        {{"export-kit", dir / "kit.bin", "--format", "sfz"}, 2, "needs -o"},
        {{"export-kit", dir / "kit.bin", "--format", "sfz", "-o", dir / "x", "--bank", "2"},
         1,
         "no banks to choose from"},
        {{"export-kit", dir / "kit.bin", "--format", "sfz", "-o", dir / "x", "--encoding",
          "nearest"},
         2,
         "is an image"},
        {{"export-kit", dir / "kit.ini", "--format", "sfz", "-o", dir / "x", "--bank", "1"},
         2,
         "is no image"},
        {{"export-kit", dir / "BD1_in.wav", "--format", "sfz", "-o", dir / "x"},
         1,
         "is a WAV file"},
        {{"export-kit", dir / "nothing.bin", "--format", "sfz", "-o", dir / "x"}, 1, "nothing.bin"},
        {{"export-kit", dir / "kit.bin", "--format", "sfz", "-o", dir.path()}, 0, ""},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        if (c.status != 0) {
            EXPECT_FALSE(test::Exists(dir / "x")) << c.said;
        }
    }
}

// ---- Hydrogen's h2cli plays the exported kit ----

// The samples of one channel of a PCM 16-bit WAV file, and its rate; empty when it is none.
struct Pcm {
    std::vector<std::int16_t> left;
    std::uint32_t rate = 0;
};
Pcm ReadPcm16(const std::string& path) {
    Pcm pcm;
    const std::vector<std::uint8_t> b = test::ReadBytes(path);
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF") return pcm;
    std::uint16_t channels = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + static_cast<long>(at),
                             b.begin() + static_cast<long>(at) + 4);
        const std::uint32_t size = test::Le32(b, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            if (test::Le16(b, body) != 1 || test::Le16(b, body + 14) != 16) return pcm;
            channels = test::Le16(b, body + 2);
            pcm.rate = test::Le32(b, body + 4);
        } else if (id == "data" && channels > 0) {
            const std::size_t end = std::min<std::size_t>(b.size(), body + size);
            for (std::size_t i = body; i + 2 * channels <= end; i += 2 * channels) {
                pcm.left.push_back(static_cast<std::int16_t>(b[i] | b[i + 1] << 8));
            }
            return pcm;
        }
        at = body + size + (size & 1);
    }
    return pcm;
}

// A Hydrogen song (as Hydrogen 1.2 reads it) that plays `hits` once with the installed kit
// `kit`: one instrument per slot hit, its id the slot's as in the kit's drumkit.xml, every
// level 1 and the master volume 0.5, so a hit plays at the level brevik-cli render gives it
// (which halves the voices' sum).
std::string HydrogenSong(const std::string& kit, int tempo, int steps,
                         const std::vector<std::pair<int, int>>& hits) {  // (step, slot)
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<song>\n <version>1.2.0</version>\n"
      << " <bpm>" << tempo << "</bpm>\n <volume>0.5</volume>\n"
      << " <metronomeVolume>0</metronomeVolume>\n <name>beat</name>\n <author></author>\n"
         " <notes></notes>\n <license></license>\n <loopEnabled>false</loopEnabled>\n"
         " <patternModeMode>true</patternModeMode>\n"
         " <playbackTrackFilename></playbackTrackFilename>\n"
         " <playbackTrackEnabled>false</playbackTrackEnabled>\n"
         " <playbackTrackVolume>0</playbackTrackVolume>\n <action_mode>0</action_mode>\n"
         " <mode>song</mode>\n <pan_law_type>RATIO_STRAIGHT_POLYGONAL</pan_law_type>\n"
         " <pan_law_k_norm>1.33333</pan_law_k_norm>\n <humanize_time>0</humanize_time>\n"
         " <humanize_velocity>0</humanize_velocity>\n <swing_factor>0</swing_factor>\n"
         " <componentList>\n  <drumkitComponent>\n   <id>0</id>\n   <name>Main</name>\n"
         "   <volume>1</volume>\n  </drumkitComponent>\n </componentList>\n"
         " <instrumentList>\n";
    // In the kit's order (screen order): loading the kit over the song (h2cli -k) gives the
    // song's n-th instrument the kit's n-th.
    std::vector<int> listed;
    for (const auto& hit : hits) listed.push_back(hit.second);
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    for (int slot : listed) {
        s << "  <instrument>\n   <id>" << slot << "</id>\n   <name>"
          << SlotTable[static_cast<std::size_t>(slot)].Caption << "</name>\n"
          << "   <drumkit>" << kit << "</drumkit>\n   <drumkitLookup>1</drumkitLookup>\n"
          << "   <volume>1</volume>\n   <isMuted>false</isMuted>\n   <isSoloed>false</isSoloed>\n"
             "   <pan>0</pan>\n   <gain>1</gain>\n   <applyVelocity>true</applyVelocity>\n"
             "   <filterActive>false</filterActive>\n   <filterCutoff>1</filterCutoff>\n"
             "   <filterResonance>0</filterResonance>\n   <Attack>0</Attack>\n"
             "   <Decay>0</Decay>\n   <Sustain>1</Sustain>\n   <Release>1000</Release>\n"
             "   <pitchOffset>0</pitchOffset>\n   <randomPitchFactor>0</randomPitchFactor>\n"
             "   <muteGroup>-1</muteGroup>\n   <isStopNote>false</isStopNote>\n"
             "   <sampleSelectionAlgo>VELOCITY</sampleSelectionAlgo>\n"
             "   <midiOutChannel>-1</midiOutChannel>\n   <midiOutNote>36</midiOutNote>\n"
             "   <isHihat>-1</isHihat>\n   <lower_cc>0</lower_cc>\n"
             "   <higher_cc>127</higher_cc>\n   <instrumentComponent>\n"
             "    <component_id>0</component_id>\n    <gain>1</gain>\n    <layer>\n"
          << "     <filename>" << KitSoundFileName(slot) << "</filename>\n"
          << "     <min>0</min>\n     <max>1</max>\n     <gain>1</gain>\n     <pitch>0</pitch>\n"
             "    </layer>\n   </instrumentComponent>\n  </instrument>\n";
    }
    // Hydrogen counts 48 ticks a beat: a sixteenth is 12.
    s << " </instrumentList>\n <patternList>\n  <pattern>\n   <name>beat</name>\n"
      << "   <category></category>\n   <size>" << 12 * steps << "</size>\n"
      << "   <denominator>4</denominator>\n   <info></info>\n   <noteList>\n";
    for (const auto& [step, slot] : hits) {
        s << "    <note>\n     <position>" << 12 * step << "</position>\n"
          << "     <leadlag>0</leadlag>\n     <velocity>1</velocity>\n     <pan>0</pan>\n"
             "     <pitch>0</pitch>\n     <probability>1</probability>\n     <key>C0</key>\n"
             "     <length>-1</length>\n     <instrument>"
          << slot << "</instrument>\n     <note_off>false</note_off>\n    </note>\n";
    }
    s << "   </noteList>\n  </pattern>\n </patternList>\n <virtualPatternList/>\n"
         " <patternSequence>\n  <group>\n   <patternID>beat</patternID>\n  </group>\n"
         " </patternSequence>\n</song>\n";
    return s.str();
}

// Text as one word for sh.
std::string Quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs h2cli from `cwd` with `home` as its HOME, exporting `song` to `wav` at 48 kHz 16-bit,
// with the installed kit `kit` loaded over the song's own copy of its instruments (so what
// plays is what drumkit.xml says: files, levels, pitch), or the song alone for no kit:
// whether it wrote the file; its output goes to `log`. No audio device is needed for the
// export: with the ALSA driver asked for, h2cli finds none, says so and goes on (left to choose,
// it first waits for a JACK server for many seconds).
bool RunH2cli(const std::string& cwd, const std::string& home, const std::string& kit,
              const std::string& song, const std::string& wav, const std::string& log) {
    const std::string command = "cd " + Quoted(cwd) + " && HOME=" + Quoted(home) +
                                " timeout 300 h2cli -d alsa" +
                                (kit.empty() ? "" : " -k " + Quoted(kit)) + " -s " + Quoted(song) +
                                " -o " + Quoted(wav) + " -r 48000 -b 16 >" + Quoted(log) + " 2>&1";
    return std::system(command.c_str()) == 0 && test::Exists(wav);
}

// One hit as a render holds it: where it starts and how loud it peaks.
struct Hit {
    double onsetMs = 0;
    double peakDb = 0;
};

// The hits of a render, each looked for from 20 ms before its step to 20 ms before the next:
// its peak, and its onset, the first sample that reaches half the peak.
std::vector<Hit> HitsOf(const Pcm& pcm, const std::vector<double>& startsMs) {
    std::vector<Hit> hits;
    for (std::size_t k = 0; k < startsMs.size(); ++k) {
        const double endMs = k + 1 < startsMs.size() ? startsMs[k + 1] : startsMs[k] + 400;
        const auto from =
            static_cast<std::size_t>(std::max(0.0, startsMs[k] - 20) * pcm.rate / 1000);
        const auto to =
            std::min(pcm.left.size(), static_cast<std::size_t>((endMs - 20) * pcm.rate / 1000));
        int peak = 0;
        for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(int{pcm.left[i]}));
        Hit hit;
        hit.peakDb = peak > 0 ? 20 * std::log10(peak / 32768.0) : -200;
        for (std::size_t i = from; i < to; ++i) {
            if (2 * std::abs(int{pcm.left[i]}) >= peak) {
                hit.onsetMs = static_cast<double>(i) * 1000.0 / pcm.rate;
                break;
            }
        }
        hits.push_back(hit);
    }
    return hits;
}

// What came of playing a kit in h2cli: its rendering, or why there is none and whether that
// is because h2cli cannot export anything here.
struct Played {
    Pcm pcm;
    bool skip = false;
    std::string why;
};

// Exports the kit of dir/kit.bin with brevik-cli into a private HOME, where Hydrogen looks for
// a user's kits (~/.hydrogen/data/drumkits/R100Kit), and plays `hits` with it in h2cli.
Played PlayInHydrogen(const TempDir& dir, int tempo, int steps,
                      const std::vector<std::pair<int, int>>& hits) {
    Played played;
    test::MakeFolder(dir / "home");
    test::MakeFolder(dir / "home/.hydrogen");
    test::MakeFolder(dir / "home/.hydrogen/data");
    test::MakeFolder(dir / "home/.hydrogen/data/drumkits");
    const CliRun exported = Cli({"export-kit", dir / "kit.bin", "--format", "hydrogen", "-o",
                                 dir / "home/.hydrogen/data/drumkits/R100Kit"});
    if (exported.status != 0) {
        played.why = "export-kit failed: " + exported.err;
        return played;
    }
    test::WriteText(dir / "beat.h2song", HydrogenSong("R100Kit", tempo, steps, hits));
    // Hydrogen 1.2 takes a sample's file name as a path from its working folder first when a
    // file of that name is there: it runs in an empty folder.
    test::MakeFolder(dir / "cwd");
    if (RunH2cli(dir / "cwd", dir / "home", "R100Kit", dir / "beat.h2song", dir / "hydrogen.wav",
                 dir / "h2cli.log")) {
        played.pcm = ReadPcm16(dir / "hydrogen.wav");
        return played;
    }
    // Whether h2cli can export here at all: its own demo song with its own kit.
    const std::string demo = "/usr/share/hydrogen/data/demo_songs/TR808kit-demo.h2song";
    TempDir clean;
    test::MakeFolder(clean / "home");
    played.skip = !test::Exists(demo) || !RunH2cli(clean.path(), clean / "home", "", demo,
                                                   clean / "demo.wav", clean / "log");
    played.why = (played.skip ? "h2cli cannot export a song on this machine:\n"
                              : "h2cli exports its own demo but not the exported kit's song:\n") +
                 test::ReadText(dir / "h2cli.log");
    return played;
}

bool HasH2cli() {
    return std::system("command -v h2cli >/dev/null 2>&1") == 0;
}
constexpr char kNoH2cli[] =
    "h2cli is not installed (Debian package hydrogen: scripts/install-deps hydrogen); the "
    "exported kit is not played in Hydrogen";

// The first sample of a step, in ms.
double StepMs(int step, int tempo) {
    return static_cast<double>(StepStart(static_cast<std::uint64_t>(step), tempo)) * 1000.0 / 31250;
}

// The exported kit, installed where Hydrogen looks for a user's kits, plays a pattern in h2cli
// as brevik-cli render plays it from the same image: each hit starts within 1 ms and peaks
// within 0.5 dB. Hydrogen resamples to 48 kHz and mixes its own way, so only the hits are
// compared, each a different slot at its own level, well apart.
TEST(CliExportKit, HydrogenPlaysTheKitAsRenderDoes) {
    if (!HasH2cli()) GTEST_SKIP() << kNoH2cli;
    TempDir dir;
    const std::vector<std::string> keys = {"BD1", "SD1", "TomH", "Cowb", "Clps", "HHCL", "Rid1"};
    WriteKitProject(dir, keys);
    ASSERT_EQ(Cli({"build", dir / "kit.ini", "-o", dir / "kit.bin"}).status, 0);

    // Every other step (250 ms at 120 BPM), one slot each in the order of the keys: each sound
    // (80 ms) ends long before the next hit.
    const int tempo = 120;
    const int steps = 16;
    std::string pattern = "tempo 120\n";
    std::vector<std::pair<int, int>> hits;
    std::vector<double> startsMs;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const int step = 2 * static_cast<int>(k);
        std::string line = keys[k] + " " + std::string(static_cast<std::size_t>(steps), '.');
        line[keys[k].size() + 1 + static_cast<std::size_t>(step)] = 'x';
        pattern += line + "\n";
        hits.emplace_back(step, FindSlot(keys[k]));
        startsMs.push_back(StepMs(step, tempo));
    }
    test::WriteText(dir / "beat.txt", pattern);
    const CliRun rendered = Cli({"render", dir / "kit.ini", "--pattern", dir / "beat.txt", "--bars",
                                 "1", "-o", dir / "render.wav"});
    ASSERT_EQ(rendered.status, 0) << rendered.err;

    const Played played = PlayInHydrogen(dir, tempo, steps, hits);
    if (played.skip) GTEST_SKIP() << played.why;
    ASSERT_TRUE(played.why.empty()) << played.why;
    const Pcm& hydrogen = played.pcm;
    const Pcm brevik = ReadPcm16(dir / "render.wav");
    ASSERT_EQ(hydrogen.rate, 48000u);
    ASSERT_EQ(brevik.rate, 31250u);
    const std::vector<Hit> heard = HitsOf(hydrogen, startsMs);
    const std::vector<Hit> wanted = HitsOf(brevik, startsMs);
    double worstOnsetMs = 0;
    double worstPeakDb = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        SCOPED_TRACE(keys[k]);
        EXPECT_GT(wanted[k].peakDb, -20.0);  // a sound, at its own level
        if (k > 0) {
            EXPECT_LT(wanted[k].peakDb, wanted[k - 1].peakDb - 0.5);
        }
        EXPECT_NEAR(heard[k].onsetMs, wanted[k].onsetMs, 1.0);
        EXPECT_NEAR(heard[k].peakDb, wanted[k].peakDb, 0.5);
        worstOnsetMs = std::max(worstOnsetMs, std::abs(heard[k].onsetMs - wanted[k].onsetMs));
        worstPeakDb = std::max(worstPeakDb, std::abs(heard[k].peakDb - wanted[k].peakDb));
    }
    RecordProperty("worst_onset_ms", std::to_string(worstOnsetMs));
    RecordProperty("worst_peak_db", std::to_string(worstPeakDb));
    std::cout << "h2cli against render: worst onset " << worstOnsetMs << " ms, worst peak "
              << worstPeakDb << " dB over " << keys.size() << " hits\n";
}

// The hats' mute group as Hydrogen reads it: a closed hat ends a long open hat that is still
// sounding, while a tom's hit leaves it ringing.
TEST(CliExportKit, HydrogenEndsTheOpenHatWithTheClosedOne) {
    if (!HasH2cli()) GTEST_SKIP() << kNoH2cli;
    TempDir dir;
    // The open hat rings for 640 ms; the others are 80 ms long.
    WriteKitProject(dir, {"HHOP", "HHCL", "TomL"}, {20000});
    ASSERT_EQ(Cli({"build", dir / "kit.ini", "-o", dir / "kit.bin"}).status, 0);
    const int tempo = 120;
    // The open hat at 0 ms and at 1000 ms; the closed hat at 250 ms, the tom at 1250 ms.
    const Played played = PlayInHydrogen(dir, tempo, 16,
                                         {{0, FindSlot("HHOP")},
                                          {2, FindSlot("HHCL")},
                                          {8, FindSlot("HHOP")},
                                          {10, FindSlot("TomL")}});
    if (played.skip) GTEST_SKIP() << played.why;
    ASSERT_TRUE(played.why.empty()) << played.why;
    // The loudest sample from 120 ms after the second hit to 600 ms after the first.
    auto tail = [&](double firstMs, double secondMs) {
        const Pcm& pcm = played.pcm;
        int peak = 0;
        for (auto i = static_cast<std::size_t>((secondMs + 120) * pcm.rate / 1000);
             i < static_cast<std::size_t>((firstMs + 600) * pcm.rate / 1000) && i < pcm.left.size();
             ++i) {
            peak = std::max(peak, std::abs(int{pcm.left[i]}));
        }
        return peak;
    };
    const int afterClosed = tail(StepMs(0, tempo), StepMs(2, tempo));
    const int afterTom = tail(StepMs(8, tempo), StepMs(10, tempo));
    EXPECT_GT(afterTom, 300) << "the open hat rings on past the tom";
    EXPECT_LT(afterClosed, 30) << "the closed hat ends the open one";
}

}  // namespace
}  // namespace brevik
