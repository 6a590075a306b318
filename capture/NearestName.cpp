// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/NearestName.h"

#include <algorithm>
#include <numeric>

#include "platform/PortName.h"

namespace {

// A name's characters: each well-formed UTF-8 character, each other byte alone.
std::vector<std::string_view> Characters(std::string_view text)
{
    std::vector<std::string_view> characters;
    for (std::size_t at = 0; at < text.size();) {
        // The length is 0 at a byte that begins no well-formed character; taking at least 1 keeps
        // the loop moving.
        const std::size_t length = std::max<std::size_t>(1, platform::CharacterLength(text, at));
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

char FoldedAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameCharacter(std::string_view a, std::string_view b)
{
    // Sizes first: std::equal reads as many bytes of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldedAscii(x) == FoldedAscii(y);
           });
}

// Levenshtein's distance, one row at a time.
std::size_t EditDistance(const std::vector<std::string_view>& from, const std::vector<std::string_view>& to)
{
    // row[j] is the distance from the characters of from taken so far to the first j of to. With
    // none taken, that is j insertions.
    std::vector<std::size_t> row(to.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 0; i < from.size(); ++i) {
        // Keeps the previous row's value at j, which the loop overwrites before it is needed. From
        // "ab" to "b" the row goes from 0 1 to 1 1 and then 2 1, so the distance is 1.
        std::size_t diagonal = row[0];
        row[0] = i + 1;
        for (std::size_t j = 0; j < to.size(); ++j) {
            const std::size_t replaced = diagonal + (SameCharacter(from[i], to[j]) ? 0 : 1);
            diagonal = row[j + 1];
            row[j + 1] = std::min({replaced, row[j] + 1, row[j + 1] + 1});
        }
    }
    return row.back();
}

}  // namespace

std::optional<std::size_t> NearestName(std::string_view name, const std::vector<std::string>& names)
{
    const std::vector<std::string_view> asked = Characters(name);
    std::optional<std::size_t> nearest;
    std::size_t nearestDistance = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t distance = EditDistance(asked, Characters(names[i]));
        // The first name is taken whatever its distance; after that only a strictly smaller one
        // replaces it, so ties keep the earlier index.
        if (!nearest || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}
