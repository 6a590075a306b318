// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <alsa/asoundlib.h>

// A keyboard on the virtual MIDI card's raw side (the card's first port by default,
// /dev/snd/midiC0D0): bytes written here reach the sequencer as the card's events, as a USB
// keyboard's do.
//
// Each write waits until the card's driver has taken its bytes and its worker has finished with
// them. Linux's raw MIDI write makes bytes from a program visible to the driver before it has
// copied them in: a worker still running from the write before may read such a byte first, and
// takes whatever the buffer held there (seen as a status byte read as 0, its message turned into
// running status of the one before, when the machine is loaded). Draining after each write
// leaves no worker running when the next one starts.
class AlsaKeyboard {
public:
    explicit AlsaKeyboard(const std::string& device = "hw:0,0")
    {
        if (snd_rawmidi_open(nullptr, &out_, device.c_str(), 0) < 0)
            out_ = nullptr;
    }
    ~AlsaKeyboard()
    {
        if (out_ != nullptr)
            snd_rawmidi_close(out_);
    }
    AlsaKeyboard(const AlsaKeyboard&) = delete;
    AlsaKeyboard& operator=(const AlsaKeyboard&) = delete;

    bool Ready() const { return out_ != nullptr; }
    // Writes the bytes and waits until the driver has handed them on.
    bool Play(const std::uint8_t* bytes, std::size_t size)
    {
        return snd_rawmidi_write(out_, bytes, size) == static_cast<ssize_t>(size) && snd_rawmidi_drain(out_) == 0;
    }
    template <std::size_t Size>
    bool Play(const std::uint8_t (&bytes)[Size])
    {
        return Play(bytes, Size);
    }

private:
    snd_rawmidi_t* out_ = nullptr;
};
