// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How a MIDI service spells a port's full name.
enum class PortNameStyle {
    Alsa,  // "Client:Port 20:0", as RtMidi lists ALSA sequencer ports
    Jack,  // "client:port"
};

// The name to show for a port: valid UTF-8 of at most maxBytes bytes, cut only at a character
// boundary. ALSA's address suffix is dropped (it identifies, it does not describe); a name
// still too long loses a "client:" prefix that its port name repeats, then its tail.
// Each invalid byte becomes '?', and so does each control character (C0, DEL, C1, the line
// and paragraph separators) and each invisible format character (the bidirectional controls,
// the zero-width characters, the byte order mark and their kind), so that a name is always one
// line of text, shown in its own order, and two names that look alike are alike.
std::string FitPortName(std::string_view fullName, PortNameStyle style, std::size_t maxBytes);

// Length of the well-formed UTF-8 character at text[at], or 0 when the byte there starts none
// (a stray continuation byte, an overlong form, a surrogate, a code point above U+10FFFF).
std::size_t CharacterLength(std::string_view text, std::size_t at);

// Tells apart the fitted names of a list of ports (fitted[i] shown for the port identities[i],
// its full name) that are equal but stand for different ports. Of equal names, the port of the
// lowest precedence[i] keeps its name, the first in the list among equals; each further one ends
// in "~2", "~3", ... in order of precedence and then of the list, its head cut at a character
// boundary to stay within maxBytes, and a number that would repeat another name is skipped.
// Ports listed twice under one identity keep one name.
void DistinguishFittedNames(std::vector<std::string>& fitted, const std::vector<std::string>& identities,
                            const std::vector<int>& precedence, std::size_t maxBytes);

}  // namespace platform
