// SPDX-License-Identifier: GPL-3.0-or-later
// The listed name nearest to one that no input has: what the error messages offer the user.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "capture/NearestName.h"

namespace {

struct Case {
    const char* name;
    std::string asked;
    std::vector<std::string> names;
    std::optional<std::size_t> nearest;
};

TEST(NearestNameTest, FindsTheNameFewestEditsAway)
{
    const std::vector<std::string> demo{"Midi Through:Midi Through Port-0 14:0", "Demo Keys:out", "Demo Pads:out"};
    const Case cases[] = {
        {"the client without its port", "Demo Keys", demo, 1},
        {"a letter short", "Demo Key", demo, 1},
        {"another case", "DEMO PADS:OUT", demo, 2},
        {"case alone is no edit", "demo pads:out", {"Demo Pads:in", "demo pads:OUT"}, 1},
        {"a letter swapped for another", "Demo Kezs:out", demo, 1},
        {"a letter too many", "Demo Keyss:out", demo, 1},
        {"the port's address left out", "Midi Through:Midi Through Port-0", demo, 0},
        {"equally near: the first listed", "Demo Xxxx:out", demo, 1},
        {"one name, however far", "something else entirely", {"Keys:out"}, 0},
        {"an empty name", "", {"Keyboard:out", "Pad:out"}, 1},
        // "é" is one character: two replacements, where bytes would take four.
        {"a two-byte character is one", "Clavier ete:out", {"Clavier \xC3\xA9t\xC3\xA9:out", "Clavier eteXYZ:out"}, 0},
        {"an invalid byte is one character", "Keys\xFF:out", {"Keys??:out", "Keys?:out"}, 1},
        {"no names", "Keys", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestName(c.asked, c.names), c.nearest) << c.name;
}

}  // namespace
