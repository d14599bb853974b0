#include "support/scripted_ui.h"

namespace brevik {

void PrintTo(const FileFilter& filter, std::ostream* os) {
    *os << "{\"" << filter.description << "\", {";
    for (std::size_t i = 0; i < filter.patterns.size(); ++i) {
        *os << (i ? ", " : "") << '"' << filter.patterns[i] << '"';
    }
    *os << "}}";
}

}  // namespace brevik

namespace brevik::test {

namespace {

const char* Name(Buttons b) {
    return b == Buttons::Ok ? "Ok" : "OkCancel";
}

const char* Name(Icon i) {
    switch (i) {
        case Icon::None:
            return "None";
        case Icon::Warning:
            return "Warning";
        case Icon::Question:
            return "Question";
        case Icon::Information:
            return "Information";
        case Icon::Critical:
            return "Critical";
    }
    return "?";
}

}  // namespace

void PrintTo(const Message& m, std::ostream* os) {
    *os << "{\"" << m.text << "\", \"" << m.caption << "\", " << Name(m.buttons) << ", "
        << Name(m.icon) << "}";
}

ScriptedUi& ScriptedUi::Answer(brevik::Answer answer) {
    answers_.push_back(answer);
    return *this;
}

ScriptedUi& ScriptedUi::ChooseFile(const std::string& path) {
    files_.push_back(path);
    return *this;
}

ScriptedUi& ScriptedUi::CancelFileDialog() {
    files_.push_back(std::nullopt);
    return *this;
}

ScriptedUi& ScriptedUi::EnterRate(std::uint32_t rate) {
    rates_.push_back(rate);
    return *this;
}

ScriptedUi& ScriptedUi::CancelRate() {
    rates_.push_back(std::nullopt);
    return *this;
}

ScriptedUi& ScriptedUi::ChoosePrepare(PrepareChoice choice) {
    prepares_.push_back(choice);
    return *this;
}

ScriptedUi& ScriptedUi::CancelPrepare() {
    prepares_.push_back(std::nullopt);
    return *this;
}

ScriptedUi& ScriptedUi::EnterText(const std::string& text) {
    texts_.push_back(text);
    return *this;
}

ScriptedUi& ScriptedUi::CancelText() {
    texts_.push_back(std::nullopt);
    return *this;
}

ScriptedUi& ScriptedUi::Choose(int item) {
    choices_.push_back(item);
    return *this;
}

ScriptedUi& ScriptedUi::CancelChoice() {
    choices_.push_back(std::nullopt);
    return *this;
}

std::optional<std::string> ScriptedUi::AskText(const std::string&, const std::string& label,
                                               const std::string& proposed) {
    textsAsked.emplace_back(label, proposed);
    if (texts_.empty()) {
        ADD_FAILURE() << "unscripted text question: " << label;
        return std::nullopt;
    }
    auto t = texts_.front();
    texts_.pop_front();
    return t;
}

std::optional<int> ScriptedUi::AskChoice(const std::string&, const std::string& label,
                                         const std::vector<std::string>& items, int selected) {
    choicesAsked.emplace_back(label, items);
    choicesSelected.push_back(selected);
    if (choices_.empty()) {
        ADD_FAILURE() << "unscripted choice: " << label;
        return std::nullopt;
    }
    auto c = choices_.front();
    choices_.pop_front();
    return c;
}

std::optional<PrepareChoice> ScriptedUi::RunPrepareDialog(const std::string& sourcePath, int slot) {
    prepareDialogs.emplace_back(sourcePath, slot);
    if (prepares_.empty()) {
        ADD_FAILURE() << "unscripted preparation dialog for " << sourcePath;
        return std::nullopt;
    }
    auto c = prepares_.front();
    prepares_.pop_front();
    return c;
}

brevik::Answer ScriptedUi::ShowMessage(const std::string& text, const std::string& caption,
                                       Buttons buttons, Icon icon) {
    messages.push_back({text, caption, buttons, icon});
    // A notice has only OK: it needs no scripted answer.
    if (buttons == Buttons::Ok) return brevik::Answer::Ok;
    if (answers_.empty()) {
        ADD_FAILURE() << "unscripted question: " << text;
        return brevik::Answer::Cancel;
    }
    brevik::Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

std::optional<std::string> ScriptedUi::RunFileDialog(const FileDialogRequest& request) {
    fileDialogs.push_back(request);
    if (files_.empty()) {
        ADD_FAILURE() << "unscripted file dialog: " << request.title;
        return std::nullopt;
    }
    auto f = files_.front();
    files_.pop_front();
    return f;
}

std::optional<std::uint32_t> ScriptedUi::RunSampleRateDialog() {
    ++sampleRateDialogs;
    if (rates_.empty()) {
        ADD_FAILURE() << "unscripted sample rate dialog";
        return std::nullopt;
    }
    auto r = rates_.front();
    rates_.pop_front();
    return r;
}

void ScriptedUi::ExpectScriptUsedUp() const {
    if (ScriptUsedUp() || !unusedOnPurpose_.empty()) return;
    ADD_FAILURE() << "the flow left scripted answers unused: " << answers_.size() << " answer(s), "
                  << files_.size() << " file(s), " << rates_.size() << " sample rate(s), "
                  << prepares_.size() << " preparation(s), " << texts_.size() << " text(s), "
                  << choices_.size() << " choice(s)";
}

bool ScriptedUi::OpenDocument(const std::string& path) {
    documents.push_back(path);
    return documentsOpen;
}

void ScriptedUi::ShowVastbankDialog() {
    ++vastbankShown;
    vastbankOpen = true;
    if (onVastbankShown) onVastbankShown();
    vastbankOpen = false;
}

}  // namespace brevik::test
