// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/LossTally.h"

LossTally lossTally{};
