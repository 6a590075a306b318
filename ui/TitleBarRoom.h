// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Where the program's own windows draw their title bars (Qt's decoration on a Wayland compositor
// that leaves them to the client, as weston and GNOME do), widens a window narrower than its whole
// title needs there, its controls kept in their designed places, the room shared out on either
// side. Elsewhere, where the window manager or the compositor draws the title, the window keeps
// its designed size. Call from the window's showEvent.
void MakeRoomForTitle(QWidget* window);
