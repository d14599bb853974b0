#include "cli/cli_commands.h"

#include "core/audio/sample_encoding.h"
#include "core/eprom/image_export.h"

namespace brevik {

namespace {

using Command = CliArgs::Command;
using enum CliOption;

}  // namespace

const std::vector<CliCommand>& CliCommands() {
    static const std::vector<CliCommand> commands = {
        {"build",
         Command::Build,
         {"PROJECT.ini"},
         {{Output, true, "IMAGE.bin"}, {Encoding, false}, {Fade, false}},
         "Build a 27C400 image (524,288 bytes) from the 24 sounds named in a project file\n"
         "(section WAV_FILES, as the desktop program saves it). Sounds are 16-bit mono PCM WAV\n"
         "files, ideally at 31250 Hz; a slot whose file cannot be opened stays silent, the image\n"
         "is still written, and the exit status is 1. A sound longer than its slot is cut there\n"
         "and named on standard error; --fade fades the last 5 ms before such a cut instead of\n"
         "ending it with a click. --encoding nearest writes each sample as the level nearest to\n"
         "it (about 15 dB less noise than the machine's own encoder, original, the default);\n"
         "without it the project's [BUILD] Encoding decides."},
        {"to-wav",
         Command::ToWav,
         {"IMAGE.bin"},
         {{Output, false, "OUT.wav"}},
         "Decode an image into one 31250 Hz mono 16-bit WAV file to hear all 24 sounds in turn.\n"
         "The WAV file is as long as the image: its 44-byte header takes the place of the\n"
         "image's first 22 words, so sample i is word i+22 of the image (from 0), at the same\n"
         "byte offset. Without -o the WAV file goes beside the image with the extension .wav."},
        {"vastbank",
         Command::Vastbank,
         {"B1", "B2", "B3", "B4"},
         {{Output, true, "OUT.bin"}},
         "Join four 27C400 images (the same one may fill several banks) into one 27C160 image\n"
         "(2,097,152 bytes) for the four-bank expander board."},
        {"import-ulaw",
         Command::ImportUlaw,
         {"RAW"},
         {{Rate, false, "HZ"}, {Output, false, "OUT.wav"}},
         "Turn a raw 8-bit u-law sound (.bin, .obj) into a 16-bit mono WAV file at HZ\n"
         "(10000 to 99999, default 24000). Without -o the WAV file goes beside the input."},
        {"check",
         Command::Check,
         {"SOUND.wav"},
         {{Slot, true, "KEY"}},
         "Report what the desktop program would say about this sound for slot KEY. Those notes\n"
         "read the data size from the header's first 44 bytes; a line of its own then gives the\n"
         "real length of the data chunk against the slot, and says when the samples are no\n"
         "16-bit mono PCM, which the machine plays as noise. A file that is no WAV file is\n"
         "then named for what it is (a FLAC sound, say), with the prepare command that turns\n"
         "it into a slot sound. Exits 1 when the sound is longer than the slot or plays as\n"
         "noise, so a script can ask whether a sound is ready for the slot."},
        {"slots",
         Command::Slots,
         {},
         {},
         "List the 24 slots: key, caption, capacity and place in the image."},
        {"prepare",
         Command::Prepare,
         {"IN"},
         {{Output, true, "OUT.wav"},
          {Pitch, false, "SEMITONES"},
          {Normalize, false, "DBFS"},
          {Slot, false, "KEY"}},
         "Make a correct slot sound from any sound file (WAV of any depth, AIFF, FLAC, Ogg, ...):\n"
         "mixed to mono, resampled to 31250 Hz, 16-bit, with a plain 44-byte header.\n"
         "--pitch 7 makes it sound 7 semitones higher and shorter as the machine plays it, -12\n"
         "an octave lower and twice as long (-24 to 24, decimals allowed), before the fit;\n"
         "--normalize -1 raises or lowers the loudest sample to -1 dBFS; --slot KEY cuts the\n"
         "sound to that slot's size with a short fade-out, so the end does not click."},
        {"levels",
         Command::Levels,
         {"PROJECT.ini"},
         {{Encoding, false}},
         "One row per slot: how much of the slot the sound fills, its peak level as the machine\n"
         "plays it, and what will sound wrong (missing file, wrong format or rate, too long,\n"
         "metadata before the samples, clipping)."},
        {"extract",
         Command::Extract,
         {"IMAGE"},
         {{Output, true, "FOLDER"}, {Bank, false, "N"}, {Force, false}},
         "Open an EPROM image for editing: each slot that holds a sound becomes FOLDER/KEY.wav\n"
         "(31250 Hz mono 16-bit), and FOLDER/IMAGE-NAME.ini names them as a project. Building\n"
         "that project gives back the image byte for byte. A 27C160 image's four banks go to\n"
         "FOLDER/bank1 ... FOLDER/bank4, or only bank N with --bank N. Words that Brevik's\n"
         "encoder never writes become the word that plays nearest, and are counted on standard\n"
         "error. The folder gets all of its files or none; files or links already there are\n"
         "replaced only with --force (a link as a link), and nothing outside it is written."},
        {"info",
         Command::Info,
         {"FILE"},
         {},
         "Say what a file is (27C400 image, 27C160 image, WAV file, something else); for an\n"
         "image: per slot the length used, the peak level as the machine plays it and any words\n"
         "the encoder never writes, and the CRC-32 and byte sum that EPROM programmers show."},
        {"export",
         Command::Export,
         {"IMAGE"},
         {{Format, true}, {Output, true, "OUT"}},
         "Write an image for an EPROM programmer: bin-swapped exchanges the two bytes of each\n"
         "16-bit word (for programmers that take the other byte order), ihex is Intel HEX with\n"
         "32-bit addresses, srec is Motorola S-records (S3)."},
        {"render",
         Command::Render,
         {"PROJECT.ini"},
         {{Pattern, true, "FILE"},
          {Output, true, "OUT.wav"},
          {Tempo, false, "BPM"},
          {Bars, false, "N"},
          {Encoding, false}},
         "Play a drum pattern with the project's 24 sounds exactly as the image will hold them,\n"
         "into a 31250 Hz mono 16-bit WAV file, to hear the kit before burning it. FILE has one\n"
         "line per slot, the key and its steps (x a hit, . a rest, each a sixteenth note), and "
         "may\n"
         "set 'tempo BPM'; --tempo (30 to 300, default 120) wins over it. A pattern without a\n"
         "hit is refused. The pattern plays N times (1 to 64, default 2; at most 1024 steps in\n"
         "all, so 16 bars of 64 steps) and on until the last sound ends; at most 8 sounds at\n"
         "once: a 9th ends the oldest, and hits beyond 8 on one step are dropped and counted.\n"
         "A slot whose file cannot be opened is silent and the exit status is 1, as for build;\n"
         "sounds longer than their slots are cut and named, and --encoding is as for build."},
        {"balance",
         Command::Balance,
         {"PROJECT.ini"},
         {{Output, true, "FOLDER"}, {Target, false, "LUFS"}, {Limit, false, "DB"}, {Force, false}},
         "Make every sound of the project equally loud (EBU R128: the highest momentary\n"
         "loudness, which is what the ear hears at a hit) with no peak above -0.3 dBFS. Each slot\n"
         "with a sound becomes FOLDER/KEY.wav (31250 Hz mono 16-bit; a sound in another form is\n"
         "prepared first), and FOLDER/PROJECT.ini names them. Without --target every sound gets\n"
         "the highest loudness all of them can reach; with it (-60 to 0), a sound that cannot\n"
         "reach it goes as near as its peak allows and is named. A sound below -70 LUFS (the\n"
         "EBU R128 gate: dither, a stray click) counts as silence: it is copied unchanged, takes\n"
         "no part in the common loudness and is named. A few sharp peaks (the stick\n"
         "of a hi-hat) can keep a sound, and so the whole kit, quiet: --limit 6 lets a look-ahead\n"
         "peak limiter lower such peaks by up to 6 dB (0 to 12, default 0: no limiting) so the\n"
         "common loudness rises. Standard error lists each slot's loudness before, the gain,\n"
         "the loudness after and any limiting; standard output how many sounds reached the\n"
         "loudness and how far apart the loudest and the quietest are after.\n"
         "The sounds themselves are never changed; the folder gets all of its files or none,\n"
         "as for extract."},
    };
    return commands;
}

const CliCommand* FindCliCommand(std::string_view name) {
    for (const CliCommand& command : CliCommands()) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

std::string_view CliOptionFlag(CliOption option) {
    switch (option) {
        case Output:
            return "-o";
        case Rate:
            return "--rate";
        case Slot:
            return "--slot";
        case Normalize:
            return "--normalize";
        case Pitch:
            return "--pitch";
        case Target:
            return "--target";
        case Bank:
            return "--bank";
        case Force:
            return "--force";
        case Format:
            return "--format";
        case Pattern:
            return "--pattern";
        case Tempo:
            return "--tempo";
        case Bars:
            return "--bars";
        case Encoding:
            return "--encoding";
        case Fade:
            return "--fade";
        case Limit:
            return "--limit";
    }
    return "";
}

std::string_view CliOptionLongFlag(CliOption option) {
    return option == Output ? "--output" : "";
}

bool CliOptionTakesValue(CliOption option) {
    return option != Force && option != Fade;
}

std::string_view CliOptionSummary(CliOption option) {
    switch (option) {
        case Output:
            return "The file (for extract and balance, the folder) the command writes. It is "
                   "replaced only once it is complete. - is standard output (the report then goes "
                   "to standard error).";
        case Rate:
            return "The sample rate of a raw u-law sound in hertz, 10000 to 99999 (default "
                   "24000).";
        case Slot:
            return "A slot key as brevik-cli slots lists them (BD1, SD1, ... Chna); letter case "
                   "is ignored.";
        case Normalize:
            return "Raise or lower the loudest sample to this peak level in dBFS (-1 for "
                   "-1 dBFS).";
        case Bank:
            return "Only this bank (1 to 4) of a 27C160 image.";
        case Force:
            return "Replace files or links already in the folder.";
        case Format:
            return "The form an EPROM programmer takes: bin-swapped, ihex or srec.";
        case Pattern:
            return "The drum pattern file: one line per slot, its key and its steps.";
        case Tempo:
            return "Beats per minute, 30 to 300 (default 120, or the pattern's own).";
        case Bars:
            return "How many times the pattern plays, 1 to 64 (default 2), at most 1024 steps in "
                   "all.";
        case Pitch:
            return "Semitones higher (and shorter) or lower (and longer) as the machine plays it, "
                   "-24 to 24; decimals allowed.";
        case Target:
            return "The loudness every sound is brought to, in LUFS (-60 to 0); without it, the "
                   "highest all of them can reach.";
        case Encoding:
            return "How samples become the machine's codes: original (the machine's own "
                   "encoder, the default) or nearest (each sample as the level nearest to it); "
                   "without it, the project's [BUILD] Encoding.";
        case Fade:
            return "Fade the last 5 ms of a sound that is longer than its slot, so the cut "
                   "does not click.";
        case Limit:
            return "The most a look-ahead peak limiter may lower a sound's peaks so that it "
                   "reaches "
                   "the kit's loudness, in dB (0 to 12, default 0: no limiting).";
    }
    return "";
}

const std::vector<CliOption>& CliOptions() {
    static const std::vector<CliOption> options = {Output, Format, Slot,  Rate,     Normalize,
                                                   Pitch,  Bank,   Force, Pattern,  Tempo,
                                                   Bars,   Target, Limit, Encoding, Fade};
    return options;
}

const std::vector<CliExitStatus>& CliExitStatuses() {
    static const std::vector<CliExitStatus> statuses = {
        {0, "success"},
        {1, "the job failed or was incomplete; for check, a sound not ready for its slot"},
        {2, "the command line is wrong"},
    };
    return statuses;
}

const std::vector<CliExample>& CliExamples() {
    static const std::vector<CliExample> examples = {
        {"brevik-cli build kit.ini -o kit.bin",
         "Build a 27C400 image from the sounds a project file names."},
        {"brevik-cli levels kit.ini", "See how full and how loud each slot will be first."},
        {"brevik-cli prepare loop.flac --slot SD1 --normalize -1 -o snare.wav",
         "Turn any sound into one that fits slot SD1, its peak at -1 dBFS."},
        {"brevik-cli prepare tom.wav --pitch 5 --slot TomH -o tom_high.wav",
         "Store a tom five semitones higher, fitted to slot TomH."},
        {"brevik-cli balance kit.ini -o kit_balanced",
         "Make every sound equally loud, as new files with a project naming them."},
        {"brevik-cli balance kit.ini --limit 6 -o kit_balanced",
         "The same, a hi-hat's sharp peaks lowered by up to 6 dB so the kit can be louder."},
        {"brevik-cli render kit.ini --pattern rock.txt --tempo 96 -o kit.wav",
         "Hear the kit play a drum pattern before burning it."},
        {"brevik-cli extract old.bin -o old", "Open a burned image as 24 WAV files and a project."},
        {"brevik-cli vastbank a.bin b.bin c.bin d.bin -o four.bin",
         "Join four images into one 27C160 image for the four-bank board."},
        {"brevik-cli export kit.bin --format ihex -o kit.hex",
         "Write an image as Intel HEX for an EPROM programmer."},
    };
    return examples;
}

std::string CliUsageLine(const CliCommand& command) {
    std::string line = "brevik-cli " + std::string(command.name);
    for (std::string_view operand : command.operands) line += " " + std::string(operand);
    for (const CliOptionUse& use : command.options) {
        std::string part(CliOptionFlag(use.option));
        if (use.option == Format || use.option == Encoding) {
            // The names themselves, from the one list the exporter or the encoder knows.
            std::string names;
            auto add = [&](std::string_view name) {
                names += (names.empty() ? "" : "|") + std::string(name);
            };
            if (use.option == Format) {
                for (std::string_view name : kExportFormatNames) add(name);
            } else {
                for (std::string_view name : kEncodingNames) add(name);
            }
            part += " " + names;
        } else if (CliOptionTakesValue(use.option)) {
            part += " " + std::string(use.value);
        }
        line += use.required ? " " + part : " [" + part + "]";
    }
    return line;
}

std::string CliHelpText() {
    std::string text =
        "brevik-cli: build sound EPROM images for the Kawai R100 and R50 drum machines.\n"
        "\n"
        "Usage:\n";
    for (const CliCommand& command : CliCommands()) {
        text += "  " + CliUsageLine(command) + "\n";
        std::string_view rest = command.description;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            text += "      " + std::string(rest.substr(0, end)) + "\n";
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
    }
    text +=
        "  brevik-cli --help | --version\n"
        "\n"
        "Exit status:";
    for (const CliExitStatus& exit : CliExitStatuses()) {
        text += (exit.status == 0 ? " " : ", ") + std::to_string(exit.status) + " " +
                std::string(exit.meaning);
    }
    text +=
        ".\n"
        "Output files are replaced only once they are complete; a failure leaves the old file as "
        "it was.\n"
        "extract and balance write all of their files or none, and only inside their folder.\n";
    return text;
}

}  // namespace brevik
