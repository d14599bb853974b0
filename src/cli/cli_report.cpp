#include "cli/cli_report.h"

#include "cli/cli_args.h"
#include "core/audio/wav_header.h"
#include "core/eprom/slot_sound.h"
#include "core/eprom/slot_table.h"
#include "core/io/path_text.h"

namespace brevik {

int Usage(std::ostream& err, const std::string& message) {
    err << "brevik-cli: " << message << "\nTry 'brevik-cli --help'.\n";
    return 2;
}

int Failed(std::ostream& err, const std::string& message) {
    err << "brevik-cli: " << message << "\n";
    return 1;
}

// The 24 slot texts of a project file; false after saying why they could not be read. A file
// without a WAV_FILES section (an image, any other text) is no project: building from it would
// give an all-silent image.
bool LoadProject(const std::string& project, SlotTexts& texts, std::ostream& err) {
    bool hasSection = false;
    Status loaded = LoadProjectFile(project, texts, &hasSection);
    if (!loaded) {
        Failed(err,
               loaded.Is(FailureKind::Missing)
                   ? "no project file " + TextForMessage(project)
                   : "cannot read project file " + TextForMessage(project) + ": " + loaded.error());
        return false;
    }
    if (!hasSection)
        Failed(err, TextForMessage(project) + " is not a project file (no [WAV_FILES] section)");
    return hasSection;
}

// The encoding a command builds with: --encoding, else the project's; false after saying why
// the project's cannot be used.
bool ChooseEncoding(const CliArgs& args, SampleEncoding& encoding, std::ostream& err) {
    if (args.encoding) {
        encoding = *args.encoding;
        return true;
    }
    const Result<SampleEncoding> asked = LoadProjectEncoding(args.inputs[0]);
    if (!asked) {
        Failed(err, asked.error());
        return false;
    }
    encoding = *asked;
    return true;
}

// Names a slot whose sound the build cuts at the slot's end, and what to do about it.
void SayCut(std::ostream& err, int slot, const SlotSound& sound) {
    err << "brevik-cli: " << SlotCutText(slot, sound);
    if (sound.faded) {
        err << ", faded over its last "
            << (kCutFadeSamples * 1000 + kSlotSampleRate / 2) / kSlotSampleRate << " ms\n";
    } else {
        err << "; prepare --slot " << SlotTable[static_cast<std::size_t>(slot)].Key
            << " fades it\n";
    }
}

// "2 slot files missing": how build and render sum up the slots they could not read.
std::string MissingSlotFiles(int missing) {
    return std::to_string(missing) + " slot file" + (missing == 1 ? "" : "s") + " missing";
}

}  // namespace brevik
