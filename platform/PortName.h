#pragma once

#include <string>
#include <string_view>

namespace platform {

// How a MIDI service spells a port's full name.
enum class PortNameStyle {
    Alsa,  // "Client:Port 20:0", as RtMidi lists ALSA sequencer ports
    Jack,  // "client:port"
};

// The name to show for a port: valid UTF-8 of at most maxBytes bytes, cut only at a character
// boundary. ALSA's address suffix is dropped (it identifies, it does not describe); a name
// still too long loses a "client:" prefix that its port name repeats, then its tail.
// Each invalid byte becomes '?', and so does each control character (C0, DEL, C1, and the line
// and paragraph separators), so that a name is always one line of text.
std::string FitPortName(std::string_view fullName, PortNameStyle style, std::size_t maxBytes);

}  // namespace platform
