/*
 * Stands in for the program's user interface in tests. Each call is recorded in public lists and
 * as a line of the conversation. Take then matches it against the front of a queue of expected
 * exchanges, and the entry it matches gives the answer. Script adds full entries and makes every
 * exchange checked, while the short builders add loose entries that match any exchange of their
 * kind. Text writes exchanges as C++ source, both for failure reports and for the conversation
 * printed on destruction. ExpectScriptUsedUp, run at the end of a test, reports any entries that
 * were never reached.
 */
#include "support/scripted_ui.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <type_traits>

namespace brevik {

// gtest prints a FileFilter with this PrintTo, which it finds by argument lookup in the namespace,
// when an assertion on one fails; the texts are not escaped.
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

// Each Name gives "?" for a value outside its listed enumerators, such as an integer cast to the
// enum.
const char* Name(Buttons b) {
    switch (b) {
        case Buttons::Ok:
            return "Ok";
        case Buttons::OkCancel:
            return "OkCancel";
        case Buttons::PrepareUseAsIsCancel:
            return "PrepareUseAsIsCancel";
    }
    return "?";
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

const char* Name(Answer a) {
    switch (a) {
        case Answer::Ok:
            return "Ok";
        case Answer::Cancel:
            return "Cancel";
        case Answer::Prepare:
            return "Prepare";
        case Answer::UseAsIs:
            return "UseAsIs";
    }
    return "?";
}

const char* Name(FileDialog d) {
    switch (d) {
        case FileDialog::OpenInstr:
            return "OpenInstr";
        case FileDialog::SaveProject:
            return "SaveProject";
        case FileDialog::OpenProject:
            return "OpenProject";
        case FileDialog::SaveBINFile:
            return "SaveBINFile";
        case FileDialog::OpenBIN:
            return "OpenBIN";
        case FileDialog::Open27C400BinFile:
            return "Open27C400BinFile";
        case FileDialog::Save27C160BinFile:
            return "Save27C160BinFile";
        case FileDialog::OpenAnySound:
            return "OpenAnySound";
        case FileDialog::OpenImageForEditing:
            return "OpenImageForEditing";
        case FileDialog::OpenKitPattern:
            return "OpenKitPattern";
        case FileDialog::SaveKitPattern:
            return "SaveKitPattern";
        case FileDialog::SaveKitRender:
            return "SaveKitRender";
        case FileDialog::OpenImageForExport:
            return "OpenImageForExport";
        case FileDialog::SaveForProgrammer:
            return "SaveForProgrammer";
        case FileDialog::OpenKitMidi:
            return "OpenKitMidi";
        case FileDialog::SaveKitMidi:
            return "SaveKitMidi";
    }
    return "?";
}

// A text as C++ source writes it, so that a failure or a shown conversation can be pasted
// into a script.
std::string Quoted(const std::string& s) {
    // Only newline, double quote and backslash are escaped; every other character, tabs included,
    // is copied as it is.
    std::string q = "\"";
    for (char c : s) {
        if (c == '\n') {
            q += "\\n";
        } else if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else {
            q += c;
        }
    }
    return q + '"';
}

template <typename T>
std::string Answered(const std::optional<T>& answer) {
    // A missing answer prints as std::nullopt, which is how the cancelling builders spell it; the
    // PrepareChoice flags go through the stream as 1 or 0.
    if (!answer) return "std::nullopt";
    std::ostringstream os;
    if constexpr (std::is_same_v<T, std::string>) {
        os << Quoted(*answer);
    } else if constexpr (std::is_same_v<T, PrepareChoice>) {
        os << "PrepareChoice{" << answer->normalize << ", " << answer->normalizeDbfs << ", "
           << answer->fitToSlot << ", " << answer->pitchSemitones << "}";
    } else {
        os << *answer;
    }
    return os.str();
}

// The exchange as a script writes it; with `answer`, the answer the script gives. A `loose`
// entry, from the short builders, names its kind and answer alone.
std::string Text(const Exchange& e, bool answer, bool loose) {
    // Conversation lines pass answer as false, because a recorded call has no answer yet. A
    // message's answer is printed only for a question; a notice with only OK never shows one.
    std::ostringstream os;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Expect::Message>) {
                if (loose) {
                    os << "any question, answered Answer::" << Name(x.answer);
                    return;
                }
                os << (x.startsWith ? "Expect::Message::StartingWith(" : "Expect::Message{")
                   << Quoted(x.shown.text) << ", " << Quoted(x.shown.caption)
                   << ", Buttons::" << Name(x.shown.buttons) << ", Icon::" << Name(x.shown.icon);
                if (answer && x.shown.buttons != Buttons::Ok) os << ", Answer::" << Name(x.answer);
                os << (x.startsWith ? ")" : "}");
            } else if constexpr (std::is_same_v<T, Expect::Error>) {
                os << "Expect::Error{" << Quoted(x.text) << (x.startsWith ? ", true}" : "}");
            } else if constexpr (std::is_same_v<T, Expect::FileDialog>) {
                if (loose) {
                    os << "any file dialog, answered " << Answered(x.answer);
                    return;
                }
                os << "Expect::FileDialog{FileDialog::" << Name(x.id);
                if (answer) os << ", " << Answered(x.answer);
                os << "}";
            } else if constexpr (std::is_same_v<T, Expect::SampleRate>) {
                os << "Expect::SampleRate{";
                if (answer) os << Answered(x.answer);
                os << "}";
            } else if constexpr (std::is_same_v<T, Expect::Prepare>) {
                if (loose) {
                    os << "any preparation dialog, answered " << Answered(x.answer);
                    return;
                }
                os << "Expect::Prepare{" << Quoted(x.source) << ", " << x.slot;
                if (answer) os << ", " << Answered(x.answer);
                os << "}";
            } else if constexpr (std::is_same_v<T, Expect::Text>) {
                if (loose) {
                    os << "any text question, answered " << Answered(x.answer);
                    return;
                }
                os << "Expect::Text{" << Quoted(x.label) << ", " << Quoted(x.proposed);
                if (answer) os << ", " << Answered(x.answer);
                os << "}";
            } else if constexpr (std::is_same_v<T, Expect::Choice>) {
                if (loose) {
                    os << "any choice, answered " << Answered(x.answer);
                    return;
                }
                // kAnyLabel is printed by name so that a pasted entry still matches any label.
                os << "Expect::Choice{"
                   << (x.label == Expect::kAnyLabel ? "Expect::kAnyLabel" : Quoted(x.label))
                   << ", {";
                for (std::size_t i = 0; i < x.items.size(); ++i) {
                    os << (i ? ", " : "") << Quoted(x.items[i]);
                }
                os << "}, " << x.selected;
                if (answer) os << ", " << Answered(x.answer);
                os << "}";
            } else if constexpr (std::is_same_v<T, Expect::Play>) {
                os << "Expect::Play{" << Quoted(x.path) << "}";
            } else if constexpr (std::is_same_v<T, Expect::Stop>) {
                os << "Expect::Stop{}";
            } else if constexpr (std::is_same_v<T, Expect::Document>) {
                os << "Expect::Document{" << Quoted(x.path);
                // Only an entry whose opens is false adds it, so an entry that opens prints its
                // path alone.
                if (answer && !x.opens) os << ", false";
                os << "}";
            } else if constexpr (std::is_same_v<T, Expect::About>) {
                os << "Expect::About{}";
            } else if constexpr (std::is_same_v<T, Expect::Vastbank>) {
                os << "Expect::Vastbank{}";
            } else if constexpr (std::is_same_v<T, Expect::CloseVastbank>) {
                os << "Expect::CloseVastbank{}";
            } else if constexpr (std::is_same_v<T, Expect::Status>) {
                os << "Expect::Status{" << Quoted(x.text) << "}";
            } else if constexpr (std::is_same_v<T, Expect::SlotText>) {
                os << "Expect::SlotText{" << x.slot << ", " << Quoted(x.text) << "}";
            }
        },
        e);
    return os.str();
}

bool Matches(const Exchange& expected, const Exchange& actual, bool loose) {
    // The variant index is compared first, so std::get below always finds the same kind in actual.
    if (expected.index() != actual.index()) return false;
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            const T& a = std::get<T>(actual);
            if constexpr (std::is_same_v<T, Expect::Message>) {
                // An answer alone answers a question, never a notice.
                if (loose) return a.shown.buttons != Buttons::Ok;
                if (!x.startsWith) return x.shown == a.shown;
                // With startsWith, the text is tested as a prefix (rfind at position 0), while
                // caption, buttons and icon must still be equal.
                return a.shown.text.rfind(x.shown.text, 0) == 0 &&
                       x.shown.caption == a.shown.caption && x.shown.buttons == a.shown.buttons &&
                       x.shown.icon == a.shown.icon;
            } else if constexpr (std::is_same_v<T, Expect::Error>) {
                return x.startsWith ? a.text.rfind(x.text, 0) == 0 : a.text == x.text;
            } else if constexpr (std::is_same_v<T, Expect::FileDialog>) {
                // A loose entry accepts any dialog of its kind, so the placeholder id, label or
                // source the short builders use is never compared.
                return loose || x.id == a.id;
            } else if constexpr (std::is_same_v<T, Expect::Prepare>) {
                return loose || (x.source == a.source && x.slot == a.slot);
            } else if constexpr (std::is_same_v<T, Expect::Text>) {
                return loose || (x.label == a.label && x.proposed == a.proposed);
            } else if constexpr (std::is_same_v<T, Expect::Choice>) {
                return loose || ((x.label == Expect::kAnyLabel || x.label == a.label) &&
                                 x.items == a.items && x.selected == a.selected);
            } else if constexpr (std::is_same_v<T, Expect::Play>) {
                // loose has no effect on these kinds; their fields are always compared.
                return x.path == a.path;
            } else if constexpr (std::is_same_v<T, Expect::Document>) {
                return x.path == a.path;
            } else if constexpr (std::is_same_v<T, Expect::Status>) {
                return x.text == a.text;
            } else if constexpr (std::is_same_v<T, Expect::SlotText>) {
                return x.slot == a.slot && x.text == a.text;
            } else {
                return true;  // nothing to tell two of them apart
            }
        },
        expected);
}

}  // namespace

void PrintTo(const Message& m, std::ostream* os) {
    *os << "{\"" << m.text << "\", \"" << m.caption << "\", " << Name(m.buttons) << ", "
        << Name(m.icon) << "}";
}

// The full form with its answer, the same text that failure reports give for an expected entry.
std::string Describe(const Exchange& e) {
    return Text(e, true, false);
}

ScriptedUi& ScriptedUi::Script(std::vector<Exchange> exchanges) {
    // strict_ is set even by an empty list, as CommandTest does. From then on notices, errors,
    // sounds and every other kind must match the script, not only questions. New entries are
    // appended to those already queued.
    strict_ = true;
    for (Exchange& e : exchanges) {
        // Status and slot-text updates are checked only once some scripted entry names that kind,
        // and nothing here turns the watch off again.
        if (std::holds_alternative<Expect::Status>(e)) statusWatched_ = true;
        if (std::holds_alternative<Expect::SlotText>(e)) slotTextsWatched_ = true;
        script_.push_back({std::move(e), false});
    }
    return *this;
}

ScriptedUi& ScriptedUi::AddLoose(Exchange e) {
    // A loose entry leaves strict_ as it was, so a test that uses only the short builders checks
    // only the exchanges that need an answer.
    script_.push_back({std::move(e), true});
    return *this;
}

ScriptedUi& ScriptedUi::Answer(brevik::Answer answer) {
    // Matches any message with more than an OK button, whatever its text; the empty texts,
    // OkCancel and Icon::None are placeholders.
    return AddLoose(Expect::Message{"", "", Buttons::OkCancel, Icon::None, answer});
}

ScriptedUi& ScriptedUi::ChooseFile(const std::string& path) {
    // Loose matching ignores the id, so this answers whichever file dialog comes next.
    return AddLoose(Expect::FileDialog{FileDialog::OpenInstr, path});
}

ScriptedUi& ScriptedUi::CancelFileDialog() {
    return AddLoose(Expect::FileDialog{FileDialog::OpenInstr, std::nullopt});
}

ScriptedUi& ScriptedUi::EnterRate(std::uint32_t rate) {
    return AddLoose(Expect::SampleRate{rate});
}

ScriptedUi& ScriptedUi::CancelRate() {
    return AddLoose(Expect::SampleRate{std::nullopt});
}

ScriptedUi& ScriptedUi::ChoosePrepare(PrepareChoice choice) {
    // The empty source and slot 0 are never compared, because the entry is loose.
    return AddLoose(Expect::Prepare{"", 0, choice});
}

ScriptedUi& ScriptedUi::CancelPrepare() {
    return AddLoose(Expect::Prepare{"", 0, std::nullopt});
}

ScriptedUi& ScriptedUi::EnterText(const std::string& text) {
    return AddLoose(Expect::Text{"", "", text});
}

ScriptedUi& ScriptedUi::CancelText() {
    return AddLoose(Expect::Text{"", "", std::nullopt});
}

ScriptedUi& ScriptedUi::Choose(int item) {
    return AddLoose(Expect::Choice{"", {}, 0, item});
}

ScriptedUi& ScriptedUi::CancelChoice() {
    return AddLoose(Expect::Choice{"", {}, 0, std::nullopt});
}

const Exchange* ScriptedUi::Take(const Exchange& actual, bool needsAnswer) {
    // Every call is recorded first, even after a derailment or when its kind is not watched, so
    // the printed conversation is complete.
    conversation.push_back(Text(actual, false, false));
    // After one failure nothing more is matched or reported: each question gets no answer and
    // falls back to its cancel value.
    if (derailed_) return nullptr;
    if (std::holds_alternative<Expect::Status>(actual) && !statusWatched_) return nullptr;
    if (std::holds_alternative<Expect::SlotText>(actual) && !slotTextsWatched_) return nullptr;
    // An exchange is held, which means it must match, in strict mode or when the caller needs an
    // answer.
    const bool held = strict_ || needsAnswer;
    if (script_.empty()) {
        if (!held) return nullptr;
        derailed_ = true;
        ADD_FAILURE() << "the flow went on past the script\n  expected: nothing more\n    actual: "
                      << conversation.back();
        return nullptr;
    }
    const Entry& next = script_.front();
    // Example: with only Answer(Ok) queued and no Script call, an error report that comes first
    // does not match and is not held. It passes, and the entry waits for the question that
    // follows.
    if (Matches(next.expected, actual, next.loose)) {
        // The entry is copied into taken_ before pop_front destroys it, so the returned pointer
        // stays valid only until the next successful Take overwrites taken_.
        taken_ = next;
        script_.pop_front();
        return &taken_.expected;
    }
    if (!held) return nullptr;  // a script of answers alone lets the rest pass
    derailed_ = true;
    ADD_FAILURE() << "the flow left the script\n  expected: "
                  << Text(next.expected, true, next.loose)
                  << "\n    actual: " << conversation.back();
    return nullptr;
}

brevik::Answer ScriptedUi::ShowMessage(const std::string& text, const std::string& caption,
                                       Buttons buttons, Icon icon) {
    messages.push_back({text, caption, buttons, icon});
    // Only a question, one with more than OK, needs an answer, so a notice is held only in strict
    // mode.
    const Exchange* e = Take(Expect::Message{messages.back()}, buttons != Buttons::Ok);
    // A notice has only OK.
    if (buttons == Buttons::Ok) return brevik::Answer::Ok;
    // A question that no entry matched is answered Cancel.
    return e ? std::get<Expect::Message>(*e).answer : brevik::Answer::Cancel;
}

void ScriptedUi::ReportError(const std::string& text) {
    errors.push_back(text);
    // An error needs no answer, so it is held only in strict mode, and the matched entry is not
    // used.
    Take(Expect::Error{text}, false);
}

std::optional<std::string> ScriptedUi::RunFileDialog(const FileDialogRequest& request) {
    fileDialogs.push_back(request);
    // The recorded request has no answer; the answer comes from the matched entry, and with no
    // match the dialog counts as cancelled.
    const Exchange* e = Take(Expect::FileDialog{request.id, std::nullopt}, true);
    return e ? std::get<Expect::FileDialog>(*e).answer : std::nullopt;
}

std::optional<std::uint32_t> ScriptedUi::RunSampleRateDialog() {
    ++sampleRateDialogs;
    const Exchange* e = Take(Expect::SampleRate{}, true);
    return e ? std::get<Expect::SampleRate>(*e).answer : std::nullopt;
}

std::optional<PrepareChoice> ScriptedUi::RunPrepareDialog(const std::string& sourcePath, int slot) {
    prepareDialogs.emplace_back(sourcePath, slot);
    const Exchange* e = Take(Expect::Prepare{sourcePath, slot, std::nullopt}, true);
    return e ? std::get<Expect::Prepare>(*e).answer : std::nullopt;
}

std::optional<std::string> ScriptedUi::AskText(const std::string&, const std::string& label,
                                               const std::string& proposed) {
    textsAsked.emplace_back(label, proposed);
    const Exchange* e = Take(Expect::Text{label, proposed, std::nullopt}, true);
    return e ? std::get<Expect::Text>(*e).answer : std::nullopt;
}

std::optional<int> ScriptedUi::AskChoice(const std::string&, const std::string& label,
                                         const std::vector<std::string>& items, int selected) {
    choicesAsked.emplace_back(label, items);
    choicesSelected.push_back(selected);
    const Exchange* e = Take(Expect::Choice{label, items, selected, std::nullopt}, true);
    return e ? std::get<Expect::Choice>(*e).answer : std::nullopt;
}

// busyNow tracks nesting. Busy changes go only to the conversation and are never matched against
// the script.
void ScriptedUi::BeginBusy() {
    ++busyNow;
    ++busyCount;
    conversation.push_back("(busy cursor)");
}

void ScriptedUi::EndBusy() {
    --busyNow;
    conversation.push_back("(cursor back)");
}

void ScriptedUi::PlaySound(const std::string& path) {
    played.push_back(path);
    Take(Expect::Play{path}, false);
}

void ScriptedUi::StopSound() {
    ++stops;
    Take(Expect::Stop{}, false);
}

bool ScriptedUi::OpenDocument(const std::string& path) {
    documents.push_back(path);
    const Exchange* e = Take(Expect::Document{path}, false);
    // When no entry matches, documentsOpen decides whether opening succeeds.
    return e ? std::get<Expect::Document>(*e).opens : documentsOpen;
}

void ScriptedUi::ShowAboutBox() {
    ++aboutShown;
    Take(Expect::About{}, false);
}

void ScriptedUi::ShowVastbankDialog() {
    ++vastbankShown;
    const Exchange* e = Take(Expect::Vastbank{}, false);
    // The entry may be gone once the clicks in the dialog took the next ones: keep its own.
    std::function<void()> whileOpen =
        e ? std::get<Expect::Vastbank>(*e).whileOpen : onVastbankShown;
    // vastbankOpen is true only while whileOpen runs, so clicks made inside it see the dialog
    // open, and it is false again once this returns.
    vastbankOpen = true;
    if (whileOpen) whileOpen();
    vastbankOpen = false;
}

void ScriptedUi::CloseVastbankDialog() {
    // The flag is cleared before Take, so it is false even when the close was not scripted.
    vastbankOpen = false;
    Take(Expect::CloseVastbank{}, false);
}

void ScriptedUi::SetSlotText(int slot, const std::string& text) {
    // at() throws std::out_of_range for a slot that slotTexts does not hold, which ends the test
    // instead of writing outside it.
    slotTexts.at(slot) = text;
    Take(Expect::SlotText{slot, text}, false);
}

void ScriptedUi::SetStatusText(const std::string& text) {
    // Every status text is kept, but Take compares it only once a scripted Status entry has turned
    // the watch on.
    statusTexts.push_back(text);
    Take(Expect::Status{text}, false);
}

ScriptedUi::~ScriptedUi() {
    // For writing a script: the conversation a test held, as a script writes it.
    if (std::getenv("BREVIK_SHOW_CONVERSATION") == nullptr) return;
    // Any value of BREVIK_SHOW_CONVERSATION, even an empty one, turns this on; outside a running
    // test the name prints as "?".
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::cout << "conversation of " << (test ? test->name() : "?") << ":\n";
    // Each line ends with a comma so that the block can be pasted into a Script list.
    for (const std::string& line : conversation) std::cout << "    " << line << ",\n";
}

void ScriptedUi::ExpectScriptUsedUp() const {
    // Nothing is reported once the flow derailed, since Take already failed the test, nor when
    // unusedOnPurpose_ holds anything.
    if (script_.empty() || !unusedOnPurpose_.empty() || derailed_) return;
    std::ostringstream os;
    for (const Entry& e : script_) os << "\n  expected: " << Text(e.expected, true, e.loose);
    ADD_FAILURE() << "the flow left scripted answers unused, " << script_.size()
                  << " exchange(s) never came:" << os.str();
}

}  // namespace brevik::test
