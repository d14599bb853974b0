/*
 * Lets the user choose the project's sample encoding and passes it on. The choice lives in
 * state.encoding, is described by EncodingText, and reaches image builds through BuildOptions.
 */
#include "commands/encoding_commands.h"

#include <vector>

namespace brevik {

namespace {

// In the order of SampleEncoding.
const std::vector<std::string>& EncodingItems() {
    // Item i must match SampleEncoding value i, because ChooseEncoding casts the chosen index to
    // the enum and passes the current value as the preselected index.
    static const std::vector<std::string> items = {
        "Original: the machine's own encoder, as every image before",
        "Nearest level: each sample as the level nearest to it (less noise)",
    };
    return items;
}

}  // namespace

std::string EncodingText(SampleEncoding encoding) {
    return encoding == SampleEncoding::Nearest ? "Encoding: nearest level" : "Encoding: original";
}

ImageBuildOptions BuildOptions(const AppState& state) {
    ImageBuildOptions options;
    options.encode.encoding = state.encoding;
    return options;
}

void ChooseEncoding(AppState& state) {
    const std::optional<int> chosen = state.ui.dialogs.AskChoice(
        "Encoding",
        "How the samples become the EPROM's codes (saved with the project):", EncodingItems(),
        static_cast<int>(state.encoding));
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(EncodingItems().size())) return;
    state.encoding = static_cast<SampleEncoding>(*chosen);
    state.ui.view.SetStatusText(EncodingText(state.encoding));
}

}  // namespace brevik
