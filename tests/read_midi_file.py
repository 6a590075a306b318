# SPDX-License-Identifier: GPL-3.0-or-later
# Prints a Standard MIDI File as mido reads it, one line each: its format, its tracks and their
# ticks per quarter, then every event of its first track with its tick since the start:
# "<tick> <status and data bytes in hex>", "<tick> tempo <us>", "<tick> text <text>", "<tick> end".
import sys

import mido

midi = mido.MidiFile(sys.argv[1])
print("format", midi.type)
print("tracks", len(midi.tracks))
print("ticks", midi.ticks_per_beat)
tick = 0
for message in midi.tracks[0]:
    tick += message.time
    if message.type == "set_tempo":
        print(tick, "tempo", message.tempo)
    elif message.type == "text":
        print(tick, "text", message.text)
    elif message.type == "end_of_track":
        print(tick, "end")
    elif message.is_meta:
        print(tick, "meta", message.type)
    else:
        print(tick, " ".join("%02x" % byte for byte in message.bytes()))
