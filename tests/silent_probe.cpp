// SPDX-License-Identifier: GPL-3.0-or-later
// Lists the MIDI inputs through the system's service, opens the first one and closes it again,
// and writes nothing of its own: a test reads everything it prints, which must be nothing.
// Exit status: the number of devices listed, or 100 plus the failed open's negative result.
#include "capture/MidiIn.h"

int main()
{
    const int listed = ListMidiInDevices();
    if (listed > 0) {
        selectedMidiIn = 0;
        const int opened = OpenMidiIn();
        if (opened != 0)
            return 100 - opened;
        CloseMidiIn();
    }
    return listed;
}
