/*
 * Exercises the slot commands against a scripted user interface: each test queues the dialogs,
 * messages and plays it expects, runs a command through Click, and then checks slot texts, gauges,
 * status texts, the settings file and files on disk. BrowseSlot is covered for a cancelled dialog,
 * good WAV files, warning questions in their order, unopenable files, u-law imports and an
 * unwritable settings file. PlaySlot, RemoveSlot and PlayAsEncoded are covered for what they touch
 * and what they refuse. ParseSampleRateEntry is covered for which texts it accepts. The
 * SlotCommands fixture adds a Sounds folder under the temporary home and resolves BD1 once for all
 * tests.
 */
#include "commands/slot_commands.h"

#include <gtest/gtest.h>
#include <filesystem>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "core/audio/sample_code.h"
#include "core/audio/ulaw.h"
#include "core/eprom/image_builder.h"
#include "core/io/ini_file.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"

namespace brevik {
namespace {

using test::Expect;
using test::Message;
using test::ReadBytes;
using test::WavFixture;

// These messages are compared with what the commands show, in text, caption, buttons and icon, so
// a change of wording in a command must be made here as well.
const Message kNotMono{"File does not report MONO or PCM. Continue anyway?", "Error",
                       Buttons::OkCancel, Icon::Question};
const Message kRate{"Sample rate should ideally be 31250Hz. Recommend Resampling.", "Please Note",
                    Buttons::Ok, Icon::Information};
const Message kTooLong{"File is too long and will be truncated. OK?", "Error", Buttons::OkCancel,
                       Icon::Question};
const Message kMetadata{"WAV file may contain Metadata. If you hear glitches remove the Metadata.",
                        "Warning", Buttons::Ok, Icon::Information};
const Message kUnopenable{"Unable to open WAV file!", "Error", Buttons::Ok, Icon::None};
const Message kOverwrite{"WAV file with this name already exists. Overwrite?", "Confirm Overwrite",
                         Buttons::OkCancel, Icon::Warning};

class SlotCommands : public test::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        // Test sounds are written here, and a successful Browse must then remember this folder as
        // the instruments folder.
        test::MakeFolder(home / "Sounds");
    }
    std::string sounds(const std::string& name) const { return home / ("Sounds/" + name); }
    // FindSlot turns a slot key into the index used by ui.slotTexts and ui.gauges.
    const int bd1 = FindSlot("BD1");
};

TEST_F(SlotCommands, CancelledDialogChangesNothing) {
    ui.slotTexts[bd1] = "/old.wav";
    ui.gauges[bd1] = 42;
    // A file dialog answered with nullopt stands for the user pressing Cancel.
    ui.Script({Expect::FileDialog{FileDialog::OpenInstr, std::nullopt}});
    Click([&] { BrowseSlot(state, bd1); });
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].title, "Select WAV File");
    EXPECT_EQ(ui.fileDialogs[0].filters, (std::vector<FileFilter>{
                                             {"WAV Files (*.wav)", {"*.wav"}},
                                             {"Binary u-Law Files (*.bin)", {"*.bin"}},
                                             {"Binary u-Law Files (*.obj)", {"*.obj"}},
                                         }));
    // Nothing has been remembered yet, so the dialog starts in the Instruments folder under the
    // application folder.
    EXPECT_EQ(ui.fileDialogs[0].initialDir, appFolder() + test::Native("/Instruments"));
    EXPECT_EQ(ui.slotTexts[bd1], "/old.wav");
    EXPECT_EQ(ui.gauges[bd1], 42);
    // No settings file is written, so a cancelled Browse remembers no folder.
    EXPECT_FALSE(test::Exists(settingsFile()));
}

TEST_F(SlotCommands, GoodSoundFillsSlotAndRemembersItsFolder) {
    WavFixture fixture;
    fixture.samples.assign(2048, 100);  // 4,096 data bytes + 44 header bytes in an 8,192-byte slot
    test::WriteWav(sounds("Kick.wav"), fixture);
    ui.Script({Expect::FileDialog{FileDialog::OpenInstr, sounds("Kick.wav")}});
    Click([&] { BrowseSlot(state, bd1); });
    EXPECT_EQ(ui.slotTexts[bd1], sounds("Kick.wav"));
    // The gauge counts only data bytes against the slot size: 4,096 of BD1's 8,192 bytes gives 50.
    EXPECT_EQ(ui.gauges[bd1], 50);
    // The status bar shows the folder that was just remembered.
    EXPECT_EQ(ui.statusTexts, std::vector<std::string>{"Instruments Dir: " + home / "Sounds"});
    EXPECT_EQ(state.paths.InstrumentsDir, home / "Sounds");
    IniFile settings;
    ASSERT_TRUE(settings.Load(settingsFile()).loaded());
    EXPECT_EQ(settings.Read("APPL_PATHS", "InstrumentsDir"), home / "Sounds");

    // The next Browse starts there; a file from the same folder, spelt in other ASCII case,
    // neither rewrites the settings nor touches the status text.
    std::remove(settingsFile().c_str());
    // On POSIX a symlink makes the upper-case spelling a real path to the same folder.
    std::string upper = home / "SOUNDS";
#ifndef _WIN32
    ::symlink("Sounds", upper.c_str());  // Windows finds the folder in any case by itself
#endif
    ui.Script({Expect::FileDialog{FileDialog::OpenInstr, home / "SOUNDS/Kick.wav"}});
    Click([&] { BrowseSlot(state, FindSlot("BD2")); });
    // The dialog starts in the folder remembered by the first Browse, not in the default
    // Instruments folder.
    EXPECT_EQ(ui.fileDialogs.back().initialDir, home / "Sounds");
    EXPECT_EQ(ui.slotTexts[FindSlot("BD2")], home / "SOUNDS/Kick.wav");
    // Still one status text, the one set by the first Browse.
    EXPECT_EQ(ui.statusTexts.size(), 1u);
    // The settings file was deleted above, so its absence shows that nothing was written again.
    EXPECT_FALSE(test::Exists(settingsFile()));
}

TEST_F(SlotCommands, NotesAndQuestionsComeInOrderAndCancelStops) {
    WavFixture fixture;
    // Each property sets off one check: stereo gives the mono question, 22050 Hz the rate note,
    // 5,000 samples the length question, and the trailing LIST bytes the metadata warning.
    fixture.rate = 22050;
    fixture.channels = 2;
    fixture.samples.assign(5000, 1);
    fixture.trailing = {'L', 'I', 'S', 'T', 0, 0, 0, 0};
    test::WriteWav(sounds("wild.wav"), fixture);
    struct Case {
        std::vector<test::Exchange> after;  // what follows the file dialog
        bool filled;
    };
    // Answering Cancel to either question stops the command with the slot untouched and no later
    // message. Notes that offer only OK cannot stop it.
    const Case cases[] = {
        {{Expect::Message{kNotMono, Answer::Ok}, Expect::Message{kRate},
          Expect::Message{kTooLong, Answer::Ok}, Expect::Message{kMetadata}},
         true},
        {{Expect::Message{kNotMono, Answer::Cancel}}, false},
        {{Expect::Message{kNotMono, Answer::Ok}, Expect::Message{kRate},
          Expect::Message{kTooLong, Answer::Cancel}},
         false},
    };
    for (const Case& c : cases) {
        // Reset for each case so that an unfilled slot can be told apart from a filled one.
        ui.slotTexts[bd1] = "before";
        ui.Script({Expect::FileDialog{FileDialog::OpenInstr, sounds("wild.wav")}});
        ui.Script(c.after);
        Click([&] { BrowseSlot(state, bd1); });
        // Fails if an exchange queued for this case was never reached, so a command that stops
        // early is caught.
        ui.ExpectScriptUsedUp();
        EXPECT_EQ(ui.slotTexts[bd1], c.filled ? sounds("wild.wav") : "before");
    }
}

TEST_F(SlotCommands, UnopenableFileLeavesSlot) {
    ui.slotTexts[bd1] = "before";
    ui.Script({Expect::FileDialog{FileDialog::OpenInstr, sounds("typed-but-missing.wav")},
               Expect::Message{kUnopenable}});
    Click([&] { BrowseSlot(state, bd1); });
    EXPECT_EQ(ui.slotTexts[bd1], "before");
    // The instruments folder stays at its default when the chosen file cannot be opened.
    EXPECT_EQ(state.paths.InstrumentsDir, appFolder() + test::Native("/Instruments"));
}

TEST_F(SlotCommands, UlawImportAsksTheRateAndMakesAWavBesideIt) {
    // The extension is upper case, yet the file is still taken as u-law, and the WAV is written
    // beside it under a lower-case .wav name.
    test::WriteBytes(sounds("snare.BIN"), std::vector<std::uint8_t>(4096, 0xA5));
    // Cancelled rate dialog: nothing written.
    ui.Script({Expect::FileDialog{FileDialog::OpenInstr, sounds("snare.BIN")},
               Expect::SampleRate{std::nullopt}});
    Click([&] { BrowseSlot(state, bd1); });
    EXPECT_FALSE(test::Exists(sounds("snare.wav")));
    // A cancelled rate dialog fills no slot.
    EXPECT_EQ(ui.slotTexts[bd1], "");

    // 4,096 bytes give 8,192 data bytes: they just fit BD1; at 31250 Hz there is no note.
    ui.Script({Expect::FileDialog{FileDialog::OpenInstr, sounds("snare.BIN")},
               Expect::SampleRate{31250}});
    Click([&] { BrowseSlot(state, bd1); });
    EXPECT_EQ(ui.slotTexts[bd1], sounds("snare.wav"));
    EXPECT_EQ(ui.gauges[bd1], 100);
    auto wav = ReadBytes(sounds("snare.wav"));
    // Each u-law byte becomes one 16-bit sample, so 4,096 bytes give 8,192 data bytes after the
    // 44-byte header.
    EXPECT_EQ(wav.size(), 44u + 8192u);
    // Offset 24 of the canonical WAV header holds the sample rate.
    EXPECT_EQ(test::Le32(wav, 24), 31250u);

    // Again at 24000: the overwrite question, then the rate note.
    ui.Script({Expect::FileDialog{FileDialog::OpenInstr, sounds("snare.BIN")},
               Expect::SampleRate{24000}, Expect::Message{kOverwrite, Answer::Ok},
               Expect::Message{kRate}});
    // snare.wav now exists, so the overwrite question comes first, then the rate note for 24000
    // Hz.
    Click([&] { BrowseSlot(state, FindSlot("SD1")); });
    EXPECT_EQ(test::Le32(ReadBytes(sounds("snare.wav")), 24), 24000u);

    // Declining the overwrite leaves the old WAV file alone.
    ui.Script({Expect::FileDialog{FileDialog::OpenInstr, sounds("snare.BIN")},
               Expect::SampleRate{44100}, Expect::Message{kOverwrite, Answer::Cancel}});
    Click([&] { BrowseSlot(state, FindSlot("SD2")); });
    // The rate is still the one from the previous import.
    EXPECT_EQ(test::Le32(ReadBytes(sounds("snare.wav")), 24), 24000u);
    // Declining the overwrite also leaves the target slot empty.
    EXPECT_EQ(ui.slotTexts[FindSlot("SD2")], "");
}

TEST_F(SlotCommands, FailedImportNeverTakesAnOlderWav) {
    test::WriteWav(sounds("gone.wav"), WavFixture{});
    auto before = ReadBytes(sounds("gone.wav"));
    // An older gone.wav exists, so the overwrite question is asked before the conversion fails on
    // the absent .obj.
    ui.Script({Expect::FileDialog{FileDialog::OpenInstr, sounds("gone.obj")},  // no such .obj
               Expect::SampleRate{31250}, Expect::Message{kOverwrite, Answer::Ok},
               Expect::Message{"Could not convert the u-law file to WAV!", "Error"}});
    Click([&] { BrowseSlot(state, bd1); });
    EXPECT_EQ(ui.slotTexts[bd1], "");
    // The failed conversion neither fills the slot with the older WAV nor changes its bytes.
    EXPECT_EQ(ReadBytes(sounds("gone.wav")), before);
}

TEST_F(SlotCommands, PlayOnlyWavFiles) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"/s/kick.bin", false},
        {"/s/KICK.WAV", true},
        {"/s/kick.wav", true},
        {"/s.wav/kick", false},
        {"/s/missing.wav", true},  // nothing is tested before playing
    };
    // Only a .wav ending, in any case, decides. A folder named .wav earlier in the path does not
    // count.
    for (auto [text, plays] : cases) {
        SCOPED_TRACE(text);
        ui.Script({});
        // Only texts that should play queue a play, so ExpectScriptUsedUp catches both a play too
        // many and a play too few.
        if (plays) ui.Script({Expect::Play{text}});
        ui.slotTexts[bd1] = text;
        Click([&] { PlaySlot(state, bd1); });
        ui.ExpectScriptUsedUp();
    }
}

TEST_F(SlotCommands, RemoveEmptiesSlotOnly) {
    test::WriteWav(sounds("keep.wav"), WavFixture{});
    ui.slotTexts[bd1] = sounds("keep.wav");
    ui.gauges[bd1] = 3;
    ui.Script({});
    Click([&] { RemoveSlot(state, bd1); });
    EXPECT_EQ(ui.slotTexts[bd1], "");
    EXPECT_EQ(ui.gauges[bd1], 0);
    // Removing a sound from its slot does not delete the file on disk.
    EXPECT_TRUE(test::Exists(sounds("keep.wav")));
    // Removing from an already empty slot keeps it empty and sets no status text.
    Click([&] { RemoveSlot(state, bd1); });
    EXPECT_EQ(ui.slotTexts[bd1], "");
    EXPECT_TRUE(ui.statusTexts.empty());
}

TEST_F(SlotCommands, UnwritableSettingsEndTheCommandWithTheErrorReport) {
    test::WriteWav(sounds("k.wav"), WavFixture{});
    // This folder does not exist, so writing the settings file after Browse fails.
    state.paths.SettingsFile = home / "no-such-folder/Brevik.ini";
    ui.Script({Expect::FileDialog{FileDialog::OpenInstr, sounds("k.wav")},
               NoTemporaryFileIn(home / "no-such-folder/Brevik.ini", home / "no-such-folder")});
    Click([&] { BrowseSlot(state, bd1); });
    EXPECT_EQ(ui.slotTexts[bd1], sounds("k.wav"));  // the slot was filled before the write
}

TEST_F(SlotCommands, PlayAsEncodedPlaysWhatTheImageHolds) {
    // The encoded preview WAV is written into this folder.
    state.previewFolder = home.path();
    ui.Script({});
    Click([&] { PlayAsEncoded(state, bd1); });  // an empty slot plays nothing
    ui.ExpectScriptUsedUp();

    test::WriteRampWav(home / "ramp.wav", 5000);  // longer than BD1's 4,096 samples
    ui.slotTexts[bd1] = home / "ramp.wav";
    // The preview file name is made from the slot key.
    ui.Script({Expect::Play{home / "brevik-encoded-BD1.wav"}});
    Click([&] { PlayAsEncoded(state, bd1); });
    ASSERT_EQ(ui.played.size(), 1u);
    auto wav = ReadBytes(ui.played[0]);
    EXPECT_EQ(test::Le32(wav, 24), 31250u);
    // 8,192 data bytes are 4,096 16-bit samples, so the 5,000-sample ramp is cut to BD1's length.
    ASSERT_EQ(wav.size(), 44u + 8192u);

    SlotTexts texts;
    texts[bd1] = home / "ramp.wav";
    // An image that holds only BD1 gives the codes that the preview should decode.
    ASSERT_TRUE(BuildEpromImage(home / "image.bin", texts, "", nullptr));
    auto image = ReadBytes(home / "image.bin");
    // BD1's codes start at 16-bit word 1024 of the image, at byte 2 × (1024 + k). Decoding each
    // code through CodeToOffset and OffsetToPcm must give exactly sample k of the preview.
    for (std::size_t k = 0; k < 4096; ++k) {
        ASSERT_EQ(static_cast<std::int16_t>(test::Le16(wav, 44 + 2 * k)),
                  OffsetToPcm(CodeToOffset(test::Le16(image, 2 * (1024 + k)))))
            << k;
    }
}

// Play as Encoded names a sound it cannot play, and why, instead of playing silence or noise.
TEST_F(SlotCommands, PlayAsEncodedNamesASoundItCannotPlay) {
    using test::DataChunk;
    using test::FormatChunk;
    using test::RiffWavBytes;
    state.previewFolder = home.path();
    // A folder with a .wav name gives the "it is a folder" case.
    std::filesystem::create_directory(home / "folder.wav");
    std::vector<std::uint8_t> truncated =
        RiffWavBytes({FormatChunk(1, 1, 31250, 16), DataChunk(40)});
    // Cut to 30 bytes, shorter than a 44-byte header, so no sample follows it.
    truncated.resize(30);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;  // none: nothing is written
        std::string why;                  // after "Cannot play Bass Drum 1 as encoded.\n"
    };
    const std::string noise =
        ", not a slot sound: the machine would play it as noise. Prepare "
        "Sound for Slot makes a copy that plays.";
    const Case cases[] = {
        {"wide.wav", RiffWavBytes({FormatChunk(1, 2, 44100, 24, true), DataChunk(6000)}),
         home / "wide.wav" + " is 24-bit stereo PCM" + noise},
        {"stereo.wav", RiffWavBytes({FormatChunk(1, 2, 44100, 16), DataChunk(6000)}),
         home / "stereo.wav" + " is 16-bit stereo PCM" + noise},
        {"float.wav", RiffWavBytes({FormatChunk(3, 1, 31250, 32), DataChunk(6000)}),
         home / "float.wav" + " is 32-bit mono float" + noise},
        {"header.wav", RiffWavBytes({FormatChunk(1, 1, 31250, 16), DataChunk(0)}),
         home / "header.wav" + " holds no samples after its first 44 bytes."},
        {"cut.wav", truncated, home / "cut.wav" + " holds no samples after its first 44 bytes."},
        {"gone.wav", {}, "Could not open " + home / "gone.wav" + ": No such file or directory"},
        {"folder.wav", {}, "Could not open " + home / "folder.wav" + ": it is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases with no bytes write nothing, so gone.wav is absent and folder.wav stays the folder
        // made above.
        if (!c.bytes.empty()) test::WriteBytes(home / c.name, c.bytes);
        ui.slotTexts[bd1] = home / c.name;
        // Every refusal is one warning that names the slot, followed by the case's reason, and
        // nothing is played.
        ui.Script({Expect::Message{"Cannot play Bass Drum 1 as encoded.\n" + c.why,
                                   "Play as Encoded", Buttons::Ok, Icon::Warning}});
        Click([&] { PlayAsEncoded(state, bd1); });
        ui.ExpectScriptUsedUp();
    }
    // A slot sound plays without a word.
    test::WriteRampWav(home / "ramp.wav", 100);
    ui.slotTexts[bd1] = home / "ramp.wav";
    ui.Script({Expect::Play{home / "brevik-encoded-BD1.wav"}});
    // WriteRampWav writes 16-bit mono at 31250 Hz, so the preview plays with no message.
    Click([&] { PlayAsEncoded(state, bd1); });
}

TEST(SampleRateEntry, OnlyFiveDigitsFrom10000To99999) {
    // Only five digits from 10000 to 99999 are accepted. Leading zeros, spaces, exponents, empty
    // text and six digits are rejected.
    const std::pair<const char*, int> cases[] = {
        {"24000", 24000}, {"10000", 10000}, {"99999", 99999}, {"31250", 31250},
        {"00000", -1},    {"09999", -1},    {"2400 ", -1},    {"", -1},
        {"     ", -1},    {"1e4  ", -1},    {"100000", -1},
    };
    for (auto [text, expected] : cases) {
        // Starts at 7 so the test can see that a rejected text leaves the output unchanged.
        std::uint32_t rate = 7;
        bool ok = ParseSampleRateEntry(text, rate);
        EXPECT_EQ(ok, expected >= 0) << text;
        EXPECT_EQ(rate, expected >= 0 ? static_cast<std::uint32_t>(expected) : 7u) << text;
    }
}

}  // namespace
}  // namespace brevik
