// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PortName.h"

namespace {

using platform::DistinguishFittedNames;
using platform::FitPortName;
using platform::PortNameStyle;

// Checks the two steps that make a port name fit for display: FitPortName cleans and shortens one
// name, then DistinguishFittedNames marks names that came out equal though they belong to
// different ports. Each step has a table of cases and one loop over it. Besides the expected text,
// the loops check every result for its length and with ValidUtf8, so a character cut in two is
// caught in any row. Limits count bytes, not characters.
constexpr std::size_t Field = 31;  // the 32-byte name field less its terminator

struct Case {
    const char* what;
    std::string fullName;
    PortNameStyle style;
    std::string shown;
};

// Checks structure only: the lead byte gives the length, and the bytes after it must be
// continuation bytes. The rows on overlong forms and surrogates therefore rest on their expected
// text.
bool ValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Catches a character cut at the end: E2 82 announces three bytes but has two.
        if (i + length > text.size())
            return false;
        // Continuation bytes have 10 as their top two bits, which the mask 0xC0 isolates.
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

TEST(PortName, FitsTheNameField)
{
    const std::string ae = "\xC3\xA4";           // ä, 2 bytes
    const std::string euro = "\xE2\x82\xAC";     // €, 3 bytes
    const std::string clef = "\xF0\x9D\x84\x9E";  // 𝄞, 4 bytes
    const Case cases[] = {
        {"empty", "", PortNameStyle::Jack, ""},
        {"short JACK name kept whole", "keys:out", PortNameStyle::Jack, "keys:out"},
        {"exactly 31 bytes kept", std::string(31, 'a'), PortNameStyle::Jack, std::string(31, 'a')},
        {"ALSA address dropped", "Keystation:Keystation MIDI 1 20:0", PortNameStyle::Alsa, "Keystation:Keystation MIDI 1"},
        {"ALSA long name loses the repeated client", "Midi Through:Midi Through Port-0 14:0", PortNameStyle::Alsa,
         "Midi Through Port-0"},
        {"JACK keeps a trailing number that is no address", "drums:pad 20:0", PortNameStyle::Jack, "drums:pad 20:0"},
        {"JACK long name loses the repeated client, in any case",
         "fluidsynth:FluidSynth MIDI out port", PortNameStyle::Jack, "FluidSynth MIDI out port"},
        {"JACK long name without repetition keeps its head",
         "a2j:Midi Through [14] (capture): Midi Through Port-0", PortNameStyle::Jack, "a2j:Midi Through [14] (capture)"},
        {"2-byte character not split", std::string(30, 'x') + ae + "z", PortNameStyle::Jack, std::string(30, 'x')},
        {"3-byte character not split", std::string(29, 'x') + euro + "z", PortNameStyle::Jack, std::string(29, 'x')},
        {"4-byte character not split", std::string(28, 'x') + clef, PortNameStyle::Jack, std::string(28, 'x')},
        {"character ending at the limit kept", std::string(28, 'x') + euro + "z", PortNameStyle::Jack,
         std::string(28, 'x') + euro},
        {"invalid bytes replaced", "bad\xFF\xC3" "k\xED\xA0\x80" "end", PortNameStyle::Jack, "bad??k???end"},
        {"overlong form replaced", "a\xC0\xAF" "b", PortNameStyle::Jack, "a??b"},
        {"truncated character at the end replaced", "tail\xE2\x82", PortNameStyle::Jack, "tail??"},
        {"control characters replaced", std::string("line\nbreak\0x", 12), PortNameStyle::Jack, "line?break?x"},
        {"C1 controls and line separators replaced, one '?' each",
         "a\xC2\x85" "b\xC2\x9F" "c\xE2\x80\xA8" "d\xE2\x80\xA9" "e", PortNameStyle::Jack, "a?b?c?d?e"},
        {"right-to-left override cannot reverse what follows", "evil\xE2\x80\xAE" "FED.exe:out", PortNameStyle::Jack,
         "evil?FED.exe:out"},
        {"bidirectional embeddings, overrides, isolates and marks replaced",
         "a\xE2\x80\xAA" "b\xE2\x80\xAB" "c\xE2\x80\xAC" "d\xE2\x80\xAD" "e\xE2\x81\xA6" "f\xE2\x81\xA7"
         "g\xE2\x81\xA8" "h\xE2\x81\xA9" "i\xE2\x80\x8E" "j\xE2\x80\x8F" "k\xD8\x9C" "l",
         PortNameStyle::Jack, "a?b?c?d?e?f?g?h?i?j?k?l"},
        {"zero-width characters, word joiner, invisible operators and byte order mark replaced",
         "Keys\xE2\x80\x8B" "a\xE2\x80\x8C" "b\xE2\x80\x8D" "c\xE2\x81\xA0" "d\xE2\x81\xA4" "e\xEF\xBB\xBF" "f",
         PortNameStyle::Jack, "Keys?a?b?c?d?e?f"},
        {"soft hyphen, vowel separator, musical format and tag characters replaced",
         "a\xC2\xAD" "b\xE1\xA0\x8E" "c\xF0\x9D\x85\xB3" "d\xF3\xA0\x80\x81" "e\xF3\xA0\x81\xBF" "f", PortNameStyle::Jack,
         "a?b?c?d?e?f"},
        {"neighbours of the controls kept",
         "\xC2\xA0\xC2\xAE\xE2\x80\x8A\xE2\x80\x90\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\x9F\xE2\x81\xB0\xEF\xBB\xBC",
         PortNameStyle::Jack,
         "\xC2\xA0\xC2\xAE\xE2\x80\x8A\xE2\x80\x90\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\x9F\xE2\x81\xB0\xEF\xBB\xBC"},
        {"format signs that show are kept", "\xD8\x80" "1" "\xF0\x93\x90\xB0", PortNameStyle::Jack,
         "\xD8\x80" "1" "\xF0\x93\x90\xB0"},
        {"300 bytes cut to 31", std::string(300, 'n'), PortNameStyle::Jack, std::string(31, 'n')},
        {"300 bytes of 2-byte characters cut to 30", [&] {
             std::string s;
             while (s.size() < 300)
                 s += ae;
             return s;
         }(), PortNameStyle::Alsa, [&] {
             // The limit of 31 is odd, so 15 two-byte characters, 30 bytes, are the most that fit.
             std::string s;
             while (s.size() < 30)
                 s += ae;
             return s;
         }()},
    };
    for (const Case& c : cases) {
        const std::string shown = FitPortName(c.fullName, c.style, Field);
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_LE(shown.size(), Field) << c.what;
        EXPECT_TRUE(ValidUtf8(shown)) << c.what;
    }
}

// fitted, identities, shown and a precedence list that is not empty run in parallel, one entry per
// port.
struct ListCase {
    const char* what;
    std::vector<std::string> fitted;
    // Tells whether equal fitted names mean one port or several: entries with the same identity
    // share a name, entries with different ones need a mark.
    std::vector<std::string> identities;
    std::size_t maxBytes;
    std::vector<std::string> shown;
    std::vector<int> precedence = {};  // none: all equal
};

TEST(PortName, TellsApartNamesEqualAfterFitting)
{
    const std::string cut(31, 'k');
    // The mark "~2" takes two bytes, so a full 31-byte name keeps 29 of its own.
    const std::string cut29(29, 'k');
    // After 28 x's this fills the field exactly. A two-byte mark leaves room for 29 bytes, which
    // would cut into the character, so it goes whole and the result has 30 bytes.
    const std::string euro = "\xE2\x82\xAC";  // 3 bytes
    // The best-placed port keeps its name and the others take numbers from 2 up, skipping any that
    // would repeat a listed name. With precedence {2, 1, 2, 0, 2} the fourth port keeps "K", the
    // second gets "~2", and the first, third and fifth follow in list order with "~3", "~4" and
    // "~5". A longer number costs another byte of the name: within 5 bytes "Key~9" is followed by
    // "Ke~10". With a limit of 1 no mark fits and the names stay equal.
    const ListCase cases[] = {
        {"different names unchanged", {"Keys", "Pads"}, {"a:Keys", "a:Pads"}, Field, {"Keys", "Pads"}},
        {"equal after the cut: the first keeps its name, the others end in a mark in list order",
         {"Pads", cut, cut, cut}, {"Pads", cut + "1", cut + "2", cut + "3"}, Field,
         {"Pads", cut, cut29 + "~2", cut29 + "~3"}},
        {"short equal names get the mark appended", {"Keys?", "Pads", "Keys?"}, {"Keys\x01", "Pads", "Keys\x02"}, Field,
         {"Keys?", "Pads", "Keys?~2"}},
        {"the mark never splits a character",
         {std::string(28, 'x') + euro, std::string(28, 'x') + euro},
         {"one", "two"}, Field, {std::string(28, 'x') + euro, std::string(28, 'x') + "~2"}},
        {"a mark that would repeat another name takes the next number", {"Keys", "Keys~2", "Keys"},
         {"x:Keys", "x:Keys~2", "y:Keys"}, Field, {"Keys", "Keys~2", "Keys~3"}},
        {"one port listed twice keeps one name", {"Keys", "Keys", "Keys"}, {"x:Keys", "x:Keys", "y:Keys"}, Field,
         {"Keys", "Keys", "Keys~2"}},
        {"ten equal names: two-digit marks", std::vector<std::string>(11, "Keys"),
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, 5,
         {"Keys", "Key~2", "Key~3", "Key~4", "Key~5", "Key~6", "Key~7", "Key~8", "Key~9", "Ke~10", "Ke~11"}},
        {"empty names told apart too", {"", ""}, {"a", "b"}, Field, {"", "~2"}},
        {"no room for a mark leaves the names", {"K", "K"}, {"a", "b"}, 1, {"K", "K"}},
        {"the port of lower precedence keeps its name, listed later", {"Through", "Through"}, {"poser", "kernel"},
         Field, {"Through~2", "Through"}, {2, 0}},
        {"marks in order of precedence, then of the list", {"K", "K", "K", "K", "K"}, {"a", "b", "c", "d", "e"}, Field,
         {"K~3", "K~2", "K~4", "K", "K~5"}, {2, 1, 2, 0, 2}},
        {"a number taken by another name is skipped in precedence order too", {"K", "K~2", "K"},
         {"x:K", "x:K~2", "kernel:K"}, Field, {"K~3", "K~2", "K"}, {2, 2, 0}},
        {"one port listed twice keeps one name at either precedence", {"K", "K", "K"}, {"x:K", "y:K", "x:K"}, Field,
         {"K~2", "K", "K~2"}, {2, 0, 2}},
    };
    for (const ListCase& c : cases) {
        // The names are changed in place, so the call works on a copy of the row.
        std::vector<std::string> names = c.fitted;
        // A row without precedences gets a zero for each name, which leaves list order to decide.
        const std::vector<int> precedence = c.precedence.empty() ? std::vector<int>(names.size()) : c.precedence;
        DistinguishFittedNames(names, c.identities, precedence, c.maxBytes);
        EXPECT_EQ(names, c.shown) << c.what;
        for (const std::string& name : names) {
            EXPECT_LE(name.size(), c.maxBytes) << c.what;
            EXPECT_TRUE(ValidUtf8(name)) << c.what;
        }
    }
}

}  // namespace
