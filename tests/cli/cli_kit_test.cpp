/*
 * Runs the kit command through Cli on kits written into a temporary folder, and checks what it
 * prints and writes. An SFZ kit must come out as one WAV per mapped slot plus a project, with a
 * table of the mapping. Malformed command lines must end with status 2. Kits it cannot make must
 * end with status 1 and a message naming the file, and must leave no output folder. --list-map
 * must print only the slot table. Lines and Columns split the printed text so each table row can
 * be checked cell by cell.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_run.h"
#include "support/fixtures.h"
#include "support/sound_writer.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::TempDir;
using test::WriteText;

using test::Cli;
using test::CliRun;

// A line's columns as the table prints them: separated by two spaces or more.
std::vector<std::string> Columns(const std::string& line) {
    std::vector<std::string> columns;
    // Two or more spaces, so cells with single spaces such as "kick hard" or "2 of 2, velocity
    // 91-127" stay whole.
    std::regex gap("  +");
    // Submatch -1 yields the text between the gaps rather than the gaps themselves.
    for (std::sregex_token_iterator it(line.begin(), line.end(), gap, -1), end; it != end; ++it) {
        columns.push_back(*it);
    }
    return columns;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each newline, and a final newline adds no empty last line, so lines.back() is
    // the last printed line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void Tone(const std::string& path, int rate, double seconds, double amplitude = 0.5) {
    // A mono 16-bit PCM WAV holding a 440 Hz sine of the given length and amplitude.
    test::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1,
                     test::Sine(440, amplitude, rate, 1, seconds));
}

// An SFZ kit: a kick of two layers, a snare, a hat, and a gong no slot takes.
struct SfzKit {
    TempDir dir;
    // Initialized after dir, which is declared first, so the path is under the temporary folder.
    std::string sfz = dir / "kit/drums.sfz";
    SfzKit() {
        // The folder must exist before the sounds and the SFZ are written into it.
        test::MakeFolder(dir / "kit");
        // The soft kick is the quieter layer; hivel=90 and lovel=91 split the velocities between
        // the two kick layers.
        Tone(dir / "kit/kick soft.wav", 44100, 0.1, 0.1);
        Tone(dir / "kit/kick hard.wav", 44100, 0.1);
        // Two seconds is more than SD1 holds, so its row shows only part of the sound kept.
        Tone(dir / "kit/snare.wav", 48000, 2.0);
        // 0.05 s is the 50 ms the HHCL row reports.
        Tone(dir / "kit/hat.wav", 31250, 0.05);
        Tone(dir / "kit/gong.wav", 44100, 0.1);
        // key=36 on the group applies to both kick regions; the snare and hat set their own keys,
        // and the gong's key 80 leads to no slot.
        WriteText(sfz,
                  "<group> key=36\n<region> sample=kick soft.wav hivel=90\n"
                  "<region> sample=kick hard.wav lovel=91\n"
                  "<region> sample=snare.wav key=38\n<region> sample=hat.wav key=42\n"
                  "<region> sample=gong.wav key=80\n");
    }
};

TEST(CliKit, AnSfzKitIsWrittenAndItsMappingPrintedAsATable) {
    SfzKit kit;
    const CliRun run = Cli({"kit", kit.sfz, "-o", kit.dir / "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Header, three slot rows, "left out:", the gong line and the empty slots: seven lines before
    // the final "wrote" line.
    ASSERT_GE(lines.size(), 7u) << run.out;
    EXPECT_EQ(Columns(lines[0]), (std::vector<std::string>{"SLOT", "INSTRUMENT", "FILE", "LAYER",
                                                           "BY", "KEPT OF LENGTH (ms)", "GAIN"}));
    struct Row {
        std::string slot, instrument, file, layer, by, kept;
    };
    // SD1 holds far less than the snare's 2 s; the others fit whole.
    const Row rows[] = {
        {"BD1", "kick hard", "kick hard.wav", "2 of 2, velocity 91-127", "note 36", "100 of 100"},
        {"SD1", "snare", "snare.wav", "-", "note 38", "of 2000"},
        {"HHCL", "hat", "hat.wav", "-", "note 42", "50 of 50"},
    };
    // A signed gain with one decimal, such as "+3.0 dB"; the test pins the form, not the value.
    const std::regex gain(R"([+-][0-9]+\.[0-9] dB)");
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::vector<std::string> c = Columns(lines[i + 1]);
        ASSERT_EQ(c.size(), 7u) << lines[i + 1];
        EXPECT_EQ(c[0], rows[i].slot);
        EXPECT_EQ(c[1], rows[i].instrument);
        EXPECT_EQ(c[2], rows[i].file);
        EXPECT_EQ(c[3], rows[i].layer);
        EXPECT_EQ(c[4], rows[i].by);
        // Only part of the kept cell is fixed: for SD1 just "of 2000", since 2 s are 2000 ms and
        // the kept part depends on the slot.
        EXPECT_NE(c[5].find(rows[i].kept), std::string::npos) << c[5];
        EXPECT_TRUE(std::regex_match(c[6], gain)) << c[6];
    }
    EXPECT_EQ(lines[4], "left out:");
    EXPECT_EQ(lines[5],
              "  gong: neither its note nor its name leads to a slot (use --map to place "
              "it)");
    EXPECT_EQ(lines[6],
              "empty slots: BD2 BD3 SD2 SD3 TomH TomM TomL Cowb Clps Shak Agog Cong Tamb HHOP "
              "Timb Rid1 Rid2 Clvs Crs1 Crs2 Chna");
    // The project is named after the SFZ's stem, drums.sfz giving drums.ini.
    EXPECT_EQ(lines.back(), "wrote " + (kit.dir / "out/drums.ini"));
    // The soft kick layer gets no file of its own: only the layer shown for BD1, the snare, the
    // hat and the project are written.
    EXPECT_EQ(test::Entries(kit.dir / "out"),
              (std::vector<std::string>{"BD1.wav", "HHCL.wav", "SD1.wav", "drums.ini"}));
}

TEST(CliKit, WrongCommandLinesExitWith2) {
    // No kit, no output, two kits, --map with no value, and an --encoding that is not one of its
    // names.
    const std::vector<std::vector<std::string>> bad = {
        {"kit"},
        {"kit", "drums.sfz"},
        {"kit", "a.sfz", "b.sfz", "-o", "out"},
        {"kit", "drums.sfz", "-o", "out", "--map"},
        {"kit", "drums.sfz", "-o", "out", "--encoding", "loud"},
    };
    // args.back() tells the cases apart in a failure message.
    for (const auto& args : bad) EXPECT_EQ(Cli(args).status, 2) << args.back();
}

TEST(CliKit, AKitThatCannotBeMadeExitsWith1NamingTheFile) {
    SfzKit kit;
    WriteText(kit.dir / "bad.map", "# mine\nBD1 = kick hard.wav\nSD1 snare\n");
    test::MakeFolder(kit.dir / "h2");
    WriteText(kit.dir / "h2/drumkit.xml", "<drumkit_info><name>oops");
    // A sample path with ".." would read outside the kit's folder and is refused.
    WriteText(kit.dir / "up.sfz", "<region> sample=../secret.wav key=36\n");
    test::MakeFolder(kit.dir / "taken");
    // A file already in the output folder blocks the kit without --force.
    WriteText(kit.dir / "taken/BD1.wav", "mine");
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"kit", kit.sfz, "--map", kit.dir / "bad.map", "-o", kit.dir / "o1"},
         kit.dir / "bad.map" + ", line 3: not 'SLOT = instrument name or file': SD1 snare"},
        {{"kit", kit.dir / "h2", "-o", kit.dir / "o2"}, kit.dir / "h2/drumkit.xml is not XML: "},
        {{"kit", kit.dir / "up.sfz", "-o", kit.dir / "o3"},
         kit.dir / "up.sfz: sample ../secret.wav goes through '..': refused"},
        {{"kit", kit.dir / "none.sfz", "-o", kit.dir / "o4"}, "no kit " + (kit.dir / "none.sfz")},
        {{"kit", kit.sfz, "-o", kit.dir / "taken"},
         kit.dir / "taken/BD1.wav exists already; it is in the way (use --force to replace it)"},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 1) << c.error;
        // rfind at position 0 tests for a prefix, since some messages go on past the fixed part,
        // such as the XML error's details.
        EXPECT_EQ(run.err.rfind("brevik-cli: " + c.error, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "") << c.error;
    }
    // A failed kit leaves no output folder behind, even a partly written one.
    for (const char* folder : {"o1", "o2", "o3", "o4"})
        EXPECT_FALSE(test::Exists(kit.dir / folder));
    // The refused run left the blocking file as it was.
    EXPECT_EQ(test::ReadText(kit.dir / "taken/BD1.wav"), "mine");
    // With --force the same run succeeds and overwrites BD1.wav.
    const CliRun forced = Cli({"kit", kit.sfz, "-o", kit.dir / "taken", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(test::ReadText(kit.dir / "taken/BD1.wav"), "mine");
}

TEST(CliKit, ListMapShowsTheNotesAndNameWordsOfEachSlot) {
    const CliRun run = Cli({"kit", "--list-map"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Asked for with a whole command line, the table is all it gives.
    TempDir dir;
    // kit.sfz does not exist, so the equal output shows that --list-map reads no kit and writes no
    // folder.
    EXPECT_EQ(Cli({"kit", dir / "kit.sfz", "-o", dir / "out", "--list-map"}).out, run.out);
    EXPECT_FALSE(test::Exists(dir / "out"));
    for (const char* line :
         {"  36  BD1   Bass Drum 1", "  46  HHOP  Open Hi-Hat",
          "  BD1   kick kickdrum bd bassdrum kik kd kicks \"bass drum\"", "  BD1 BD2 BD3"}) {
        // Each line is matched with its newline so a line cannot pass as the start of a longer
        // one.
        EXPECT_NE(run.out.find(std::string(line) + "\n"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace brevik
