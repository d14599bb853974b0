/*
 * Builds a drum kit from the slot sounds: one WAV per filled slot, named from the slot's key, and
 * one text file describing them, either drumkit.xml or an SFZ file named after the kit.
 * MakeKitFiles encodes each filled slot's PCM, records the empty slots, and picks the XML or SFZ
 * writer by format. Both writers walk FilledSlots in screen order and give each slot the drum note
 * from DrumNoteOfSlot. XmlEscaped and CommentText keep the kit's name from breaking the XML or the
 * SFZ comment line.
 */
#include "core/eprom/kit_export.h"

#include <sstream>

#include "core/audio/wav_header.h"
#include "core/eprom/drum_notes.h"
#include "core/eprom/slot_table.h"

namespace brevik {

std::optional<KitFormat> KitFormatNamed(std::string_view name) {
    // Matching is exact and case-sensitive against kKitFormatNames; any other name gives no
    // format.
    if (name == kKitFormatNames[0]) return KitFormat::Hydrogen;
    if (name == kKitFormatNames[1]) return KitFormat::Sfz;
    return std::nullopt;
}

// slot must index SlotTable, since no range check is made here.
std::string KitSoundFileName(int slot) {
    return std::string(SlotTable[static_cast<std::size_t>(slot)].Key) + ".wav";
}

std::string KitTextFileName(KitFormat format, std::string_view name) {
    // The XML file always has the fixed name drumkit.xml, while the SFZ file takes the kit's name
    // as given, unescaped.
    return format == KitFormat::Hydrogen ? "drumkit.xml" : std::string(name) + ".sfz";
}

namespace {

// The length of the UTF-8 character at text[i] that XML may hold, or 0 for a byte that
// starts none (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t Utf8CharLength(std::string_view text, std::size_t i, char32_t& code) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    char32_t lowest = 0;
    // The lead byte's high bits give the sequence length and its payload bits. lowest is the
    // smallest code point that length may carry, so an overlong form such as C0 80 is refused
    // below.
    if (c < 0x80) {
        code = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2, code = c & 0x1F, lowest = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, code = c & 0x0F, lowest = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, code = c & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused.
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        code = code << 6 | (b(i + k) & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

// A kit's name in a one-line comment: no line may end it early.
std::string CommentText(std::string_view text) {
    std::string out;
    // Control bytes and DEL become spaces, so a newline in the name cannot end the comment line.
    // Bytes from 0x80 up pass unchanged.
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    return out;
}

// Each slot that has a sound, in screen order.
std::vector<int> FilledSlots(const KitSounds& sounds) {
    std::vector<int> slots;
    for (int i = 0; i < SlotCount; ++i) {
        if (!sounds[static_cast<std::size_t>(i)].empty()) slots.push_back(i);
    }
    return slots;
}

bool IsHiHat(int slot) {
    const std::string_view key = SlotTable[static_cast<std::size_t>(slot)].Key;
    // Only these two keys count as hi-hats; in both formats they end each other's sound.
    return key == "HHCL" || key == "HHOP";
}

}  // namespace

std::string XmlEscaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t n = Utf8CharLength(text, i, code);
        // An invalid byte becomes U+FFFD, and only that one byte is skipped, so decoding resumes
        // at the next byte.
        if (n == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            ++i;
            continue;
        }
        // Control characters other than tab, newline and return, along with U+FFFE and U+FFFF, are
        // not allowed in XML and are dropped without a replacement.
        const bool allowed = code == '\t' || code == '\n' || code == '\r' ||
                             (code >= 0x20 && code != 0xFFFE && code != 0xFFFF);
        if (!allowed) {
            i += n;
            continue;
        }
        switch (code) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // Any other allowed character is copied as its original bytes.
                out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}

std::string HydrogenDrumkitXml(std::string_view name, const KitSounds& sounds) {
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<drumkit_info xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns=\"http://www.hydrogen-music.org/drumkit\">\n"
      << " <name>" << XmlEscaped(name) << "</name>\n"
      << " <author>Brevik</author>\n"
         " <info>The sounds of a Kawai R100 EPROM image as the machine plays them: "
         "31250 Hz, 12-bit logarithmic sample code.</info>\n"
         " <license>undefined license</license>\n"
         " <image></image>\n"
         " <imageLicense>undefined license</imageLicense>\n"
         " <componentList>\n"
         "  <drumkitComponent>\n"
         "   <id>0</id>\n"
         "   <name>Main</name>\n"
         "   <volume>1</volume>\n"
         "  </drumkitComponent>\n"
         " </componentList>\n"
         " <instrumentList>\n";
    // Only filled slots get an instrument. Its id is the slot index, so ids skip the numbers of
    // empty slots.
    for (int slot : FilledSlots(sounds)) {
        const SoundSlot& s = SlotTable[static_cast<std::size_t>(slot)];
        // Every level at 1 and the velocity at its top plays the sample as the machine does;
        // the release only shapes a hat that the other hat's hit ends.
        x << "  <instrument>\n"
          << "   <id>" << slot << "</id>\n"
          << "   <name>" << XmlEscaped(s.Caption) << "</name>\n"
          << "   <volume>1</volume>\n"
             "   <isMuted>false</isMuted>\n"
             "   <isSoloed>false</isSoloed>\n"
             "   <pan>0</pan>\n"
             "   <pitchOffset>0</pitchOffset>\n"
             "   <randomPitchFactor>0</randomPitchFactor>\n"
             "   <gain>1</gain>\n"
             "   <applyVelocity>true</applyVelocity>\n"
             "   <filterActive>false</filterActive>\n"
             "   <filterCutoff>1</filterCutoff>\n"
             "   <filterResonance>0</filterResonance>\n"
             "   <Attack>0</Attack>\n"
             "   <Decay>0</Decay>\n"
             "   <Sustain>1</Sustain>\n"
             "   <Release>1000</Release>\n"
          << "   <muteGroup>" << (IsHiHat(slot) ? 0 : -1) << "</muteGroup>\n"
          << "   <midiOutChannel>-1</midiOutChannel>\n"
          << "   <midiOutNote>" << DrumNoteOfSlot(slot) << "</midiOutNote>\n"
          << "   <isStopNote>false</isStopNote>\n"
             "   <sampleSelectionAlgo>VELOCITY</sampleSelectionAlgo>\n"
             "   <isHihat>-1</isHihat>\n"
             "   <lower_cc>0</lower_cc>\n"
             "   <higher_cc>127</higher_cc>\n"
             "   <FX1Level>0</FX1Level>\n"
             "   <FX2Level>0</FX2Level>\n"
             "   <FX3Level>0</FX3Level>\n"
             "   <FX4Level>0</FX4Level>\n"
             "   <instrumentComponent>\n"
             "    <component_id>0</component_id>\n"
             "    <gain>1</gain>\n"
             "    <layer>\n"
          << "     <filename>" << XmlEscaped(KitSoundFileName(slot)) << "</filename>\n"
          << "     <min>0</min>\n"
             "     <max>1</max>\n"
             "     <gain>1</gain>\n"
             "     <pitch>0</pitch>\n"
             "    </layer>\n"
             "   </instrumentComponent>\n"
             "  </instrument>\n";
    }
    x << " </instrumentList>\n"
         "</drumkit_info>\n";
    return x.str();
}

int SfzGroupOfSlot(int slot) {
    // Looked up once, on the first call. If no slot has the key HHCL, closedHat is 0 and both hats
    // share group 1.
    static const int closedHat = [] {
        for (int i = 0; i < SlotCount; ++i) {
            if (SlotTable[static_cast<std::size_t>(i)].Key == std::string_view("HHCL")) return i;
        }
        return 0;
    }();
    // Groups count from 1, so slot 3 gets group 4 unless it is a hat; both hats take the closed
    // hat's number.
    return (IsHiHat(slot) ? closedHat : slot) + 1;
}

std::string SfzText(std::string_view name, const KitSounds& sounds) {
    std::ostringstream s;
    s << "// " << CommentText(name)
      << ": the sounds of a Kawai R100 EPROM image as the machine plays them,\n"
         "// 31250 Hz mono 16-bit, one General MIDI drum note each. A new hit of a sound ends\n"
         "// its last one, and the closed and the open hi-hat end each other.\n";
    for (int slot : FilledSlots(sounds)) {
        // group and off_by are set to the same number, so each new hit ends the previous sound of
        // its group: a repeat of the same sound, or the other hi-hat.
        const int group = SfzGroupOfSlot(slot);
        s << "\n// " << SlotTable[static_cast<std::size_t>(slot)].Caption << "\n"
          << "<region> sample=" << KitSoundFileName(slot) << " key=" << DrumNoteOfSlot(slot)
          << " loop_mode=one_shot group=" << group << " off_by=" << group << "\n";
    }
    return s.str();
}

KitFiles MakeKitFiles(KitFormat format, std::string_view name, const KitSounds& sounds) {
    KitFiles kit;
    for (int i = 0; i < SlotCount; ++i) {
        const std::vector<std::int16_t>& pcm = sounds[static_cast<std::size_t>(i)];
        // An empty slot gets no WAV and is listed in emptySlots; the text writers skip it too,
        // through FilledSlots.
        if (pcm.empty()) {
            kit.emptySlots.push_back(i);
            continue;
        }
        // The WAV bytes are kept in a std::string next to the slot, its note, its file name and
        // its sample count.
        const std::vector<std::uint8_t> wav = MonoWavBytes(kSlotSampleRate, pcm);
        kit.sounds.push_back({i, DrumNoteOfSlot(i), KitSoundFileName(i),
                              std::string(wav.begin(), wav.end()), pcm.size()});
    }
    kit.textFileName = KitTextFileName(format, name);
    // The text is built from the same sounds, so it names exactly the WAV files made above.
    kit.text =
        format == KitFormat::Hydrogen ? HydrogenDrumkitXml(name, sounds) : SfzText(name, sounds);
    return kit;
}

}  // namespace brevik
