// SPDX-License-Identifier: GPL-3.0-or-later
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TallyFixture.h"
#include "capture/KeyTally.h"
#include "results/CsvExport.h"
#include "results/NoteName.h"

namespace {

// Passes one message to both recorders, so that the velocity table and the key table describe the
// same stream.
void Record(std::uint32_t message)
{
    RecordKeyMessage(message);
    RecordShortMessage(message);
}

// Empty parts are kept, so "62,D4,0,,," gives six fields and a text ending in the separator gives
// a last empty part. The separator must not be empty, or the search would never advance.
std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

using CsvExportTest = TallyTest;

// A stream of every kind read back from the file gives the tallies again, row for row.
TEST_F(CsvExportTest, ParsedBackItEqualsTheTallies)
{
    // The fixed seed repeats the same stream on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> anyWord;
    for (int i = 0; i < 20000; ++i) {
        // Odd turns send the raw word, whatever it holds. Even turns are masked to a channel, a
        // note and a velocity below 128, then made note-on (0x90) when i divides by four and
        // note-off (0x80) otherwise.
        std::uint32_t message = anyWord(random);
        if (i % 2 == 0)
            message = (message & 0x007F7F0F) | (i % 4 == 0 ? 0x90 : 0x80);
        Record(message);
    }
    for (int i = 0; i < 10050; ++i)  // a key and a velocity at their caps
        Record(0x00403090);

    const std::string csv = BuildCsvExport(velocityTally, keyTally);
    const std::vector<std::string> lines = Split(csv, "\r\n");
    // A heading, 128 velocities, a blank line, a heading, 128 notes and the empty part after the
    // last line break. The fixed positions 1, 129, 130 and 131 below rely on this count.
    ASSERT_EQ(lines.size(), 1 + 128 + 1 + 1 + 128 + 1u);
    EXPECT_EQ(lines[0], "velocity,hits");
    for (int velocity = 0; velocity < 128; ++velocity)
        EXPECT_EQ(lines[1 + velocity], std::to_string(velocity) + "," + std::to_string(velocityTally.velocityHits[velocity].load()));
    EXPECT_EQ(lines[129], "");
    EXPECT_EQ(lines[130], "note,name,hits,minimum,maximum,mean");
    int struck = 0;
    for (int note = 0; note < 128; ++note) {
        SCOPED_TRACE(lines[131 + note]);
        const std::vector<std::string> fields = Split(lines[131 + note], ",");
        ASSERT_EQ(fields.size(), 6u);
        const KeyRecord key = ReadKeyRecord(keyTally, note);
        EXPECT_EQ(fields[0], std::to_string(note));
        EXPECT_EQ(fields[1], NoteName(note));
        EXPECT_EQ(fields[2], std::to_string(key.hits));
        if (key.hits == 0) {
            // A key never struck has no minimum, maximum or mean, so these fields stay empty
            // instead of showing zeros.
            EXPECT_EQ(fields[3] + fields[4] + fields[5], "");
            continue;
        }
        ++struck;
        EXPECT_EQ(fields[3], std::to_string(key.minimum));
        EXPECT_EQ(fields[4], std::to_string(key.maximum));
        // Two decimals can be off by half a hundredth; the tiny extra allows for floating-point
        // error.
        EXPECT_NEAR(std::stod(fields[5]), static_cast<double>(key.sum) / key.hits, 0.005 + 1e-9);
        EXPECT_EQ(fields[5].size() - fields[5].find('.'), 3u);
    }
    // Guards against a stream that leaves most rows empty and so skips the checks above.
    EXPECT_GT(struck, 100);
    EXPECT_EQ(ReadKeyRecord(keyTally, 0x30).hits, MaxHitsPerCounter);
    EXPECT_EQ(velocityTally.velocityHits[0x40].load(), MaxHitsPerCounter);
    EXPECT_EQ(lines.back(), "");
}

TEST_F(CsvExportTest, MeanIsRoundedToHundredths)
{
    // The velocity belongs in the third byte, hence the shift by 16. 4/3 rounds down to 1.33,
    // while 8/3 must round up to 2.67, where cutting off digits would give 2.66.
    for (int velocity : {1, 1, 2})  // 4/3
        Record(0x00003C90u | static_cast<std::uint32_t>(velocity) << 16);
    for (int velocity : {2, 3, 3})  // 8/3
        Record(0x00003D90u | static_cast<std::uint32_t>(velocity) << 16);
    const std::string csv = BuildCsvExport(velocityTally, keyTally);
    // The line breaks on both sides make the match cover a whole row.
    EXPECT_NE(csv.find("\r\n60,C4,3,1,2,1.33\r\n"), std::string::npos);
    EXPECT_NE(csv.find("\r\n61,C#4,3,2,3,2.67\r\n"), std::string::npos);
    EXPECT_NE(csv.find("\r\n62,D4,0,,,\r\n"), std::string::npos);
}

}  // namespace
