#include "platform/PortName.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

// Length of the well-formed UTF-8 character at text[at], or 0 when the byte there starts none.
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

// Whether a well-formed character breaks or steers the line it is shown on: C0 and C1 controls,
// DEL, and the line and paragraph separators U+2028 and U+2029.
bool IsControl(std::string_view character)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(character[i]); };
    switch (character.size()) {
    case 1:
        return byte(0) < 0x20 || byte(0) == 0x7F;
    case 2:
        return byte(0) == 0xC2 && byte(1) < 0xA0;
    case 3:
        return byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9);
    default:
        return false;
    }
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

}  // namespace platform
