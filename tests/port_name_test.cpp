#include <gtest/gtest.h>

#include <string>

#include "platform/PortName.h"

namespace {

using platform::FitPortName;
using platform::PortNameStyle;

constexpr std::size_t Field = 31;  // the 32-byte name field less its terminator

struct Case {
    const char* what;
    std::string fullName;
    PortNameStyle style;
    std::string shown;
};

bool ValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > text.size())
            return false;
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
        {"neighbours of the controls kept", "\xC2\xA0\xE2\x80\xA7\xE2\x80\xAA\xE2\x80\xAE", PortNameStyle::Jack,
         "\xC2\xA0\xE2\x80\xA7\xE2\x80\xAA\xE2\x80\xAE"},
        {"300 bytes cut to 31", std::string(300, 'n'), PortNameStyle::Jack, std::string(31, 'n')},
        {"300 bytes of 2-byte characters cut to 30", [&] {
             std::string s;
             while (s.size() < 300)
                 s += ae;
             return s;
         }(), PortNameStyle::Alsa, [&] {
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

}  // namespace
