// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which of these names is nearest to a name that none of them is, for a user who mistyped one:
// the fewest characters to insert, delete or replace to turn the one into the other, with ASCII
// letters matched whatever their case, a well-formed UTF-8 character counting as one and each
// other byte as one. Of names equally near, the first. Nothing when there is no name.
std::optional<std::size_t> NearestName(std::string_view name, const std::vector<std::string>& names);
