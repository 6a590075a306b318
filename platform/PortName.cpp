// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortName.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <numeric>
#include <set>
#include <utility>

namespace platform {
namespace {

// The code point of a well-formed character.
char32_t CodePoint(std::string_view character)
{
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(character[i])); };
    switch (character.size()) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

// Characters that break, steer or hide in the line they are shown on: the C0 and C1 controls,
// DEL, the line and paragraph separators, and the format characters that are drawn as nothing
// (general category Cf and default-ignorable): the soft hyphen, the bidirectional marks,
// embeddings, overrides and isolates, the zero-width characters, the word joiner and invisible
// operators, the byte order mark, the shorthand and musical format controls and the tags. Left
// alone are the format characters that show as signs (the prepended number marks) or shape a
// script's visible signs (the Egyptian hieroglyph controls).
bool IsControl(std::string_view character)
{
    struct Range {
        char32_t first, last;
    };
    static constexpr Range Controls[] = {
        {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x061C, 0x061C}, {0x180E, 0x180E},
        {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F}, {0xFEFF, 0xFEFF}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    const char32_t c = CodePoint(character);
    return std::any_of(std::begin(Controls), std::end(Controls),
                       [c](const Range& range) { return c >= range.first && c <= range.last; });
}

std::string Sanitised(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = CharacterLength(text, at);
        if (length == 0) {
            clean += '?';
            ++at;
        } else {
            const std::string_view character = text.substr(at, length);
            if (IsControl(character))
                clean += '?';
            else
                clean.append(character);
            at += length;
        }
    }
    return clean;
}

// "Client:Port 20:0" without " 20:0".
std::string_view WithoutAlsaAddress(std::string_view name)
{
    const std::size_t space = name.rfind(' ');
    if (space == std::string_view::npos)
        return name;
    const std::string_view address = name.substr(space + 1);
    const std::size_t colon = address.find(':');
    const auto digits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (colon == std::string_view::npos || !digits(address.substr(0, colon)) || !digits(address.substr(colon + 1)))
        return name;
    return name.substr(0, space);
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part)
{
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// The port part of "client:port" when it repeats the client's name.
std::string_view WithoutRepeatedClient(std::string_view name)
{
    const std::size_t colon = name.find(':');
    if (colon == 0 || colon == std::string_view::npos)
        return name;
    const std::string_view client = name.substr(0, colon);
    std::string_view port = name.substr(colon + 1);
    while (!port.empty() && port.front() == ' ')
        port.remove_prefix(1);
    return !port.empty() && ContainsIgnoringCase(port, client) ? port : name;
}

}  // namespace

std::size_t CharacterLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

std::string FitPortName(std::string_view fullName, PortNameStyle style, std::size_t maxBytes)
{
    std::string name = Sanitised(style == PortNameStyle::Alsa ? WithoutAlsaAddress(fullName) : fullName);
    if (name.size() > maxBytes)
        name = std::string(WithoutRepeatedClient(name));
    if (name.size() > maxBytes) {
        // The sanitised name is valid UTF-8, so a boundary is any byte that is no continuation.
        std::size_t cut = maxBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

namespace {

// name ending in "~n", its head cut at a character boundary so that the whole fits maxBytes.
std::string Marked(const std::string& name, int n, std::size_t maxBytes)
{
    const std::string mark = "~" + std::to_string(n);
    std::size_t cut = std::min(name.size(), maxBytes - mark.size());
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut) + mark;
}

}  // namespace

void DistinguishFittedNames(std::vector<std::string>& fitted, const std::vector<std::string>& identities,
                            const std::vector<int>& precedence, std::size_t maxBytes)
{
    const std::size_t count = std::min({fitted.size(), identities.size(), precedence.size()});
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return precedence[a] < precedence[b]; });

    std::set<std::string> taken(fitted.begin(), fitted.end());
    std::map<std::pair<std::string, std::string>, std::string> given;  // (fitted, identity) -> name shown
    std::map<std::string, int> sources;                                 // fitted -> identities seen with it
    for (const std::size_t i : order) {
        const auto key = std::make_pair(fitted[i], identities[i]);
        if (const auto same = given.find(key); same != given.end()) {
            fitted[i] = same->second;
            continue;
        }
        const int n = ++sources[fitted[i]];
        if (n > 1) {
            // A mark that would make the name equal to another one takes the next number.
            for (int m = n; ("~" + std::to_string(m)).size() <= maxBytes; ++m) {
                if (std::string marked = Marked(fitted[i], m, maxBytes); taken.insert(marked).second) {
                    fitted[i] = std::move(marked);
                    break;
                }
            }
        }
        given.emplace(key, fitted[i]);
    }
}

}  // namespace platform
