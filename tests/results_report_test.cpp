// SPDX-License-Identifier: GPL-3.0-or-later
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TallyFixture.h"
#include "results/ResultsReport.h"

namespace {

std::vector<std::string> Lines(const std::string& report)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = report.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(report.substr(start, end - start));
    // start equals the size only when nothing follows the last CR LF, so an unfinished last line
    // fails here instead of being dropped.
    EXPECT_EQ(start, report.size()) << "text after the last CR LF";
    return lines;
}

// Changes one counter and leaves the totals alone; a test that needs matching totals sets them
// itself.
void SetHits(int velocity, std::uint32_t hits) { velocityTally.velocityHits[velocity] = hits; }

using ReportTest = TallyTest;

TEST_F(ReportTest, ExampleReportByteForByte)
{
    SetHits(0, 2);
    SetHits(64, 3);
    SetHits(100, 1);
    velocityTally.totalNotesOff = 2;
    velocityTally.totalNotesOn = 4;

    // Binary mode keeps each CR LF as stored, which a byte-for-byte comparison needs.
    std::ifstream file(QUORVATH_TEST_DATA "/example_report.txt", std::ios::binary);
    ASSERT_TRUE(file) << "missing example report";
    std::stringstream expected;
    expected << file.rdbuf();

    EXPECT_EQ(BuildResultsReport(velocityTally, "MIDI In: Keys"), expected.str());
}

TEST_F(ReportTest, AllZeroTallyStillListsEveryVelocity)
{
    const auto lines = Lines(BuildResultsReport(velocityTally, "MIDI In: None (please select)"));
    ASSERT_EQ(lines.size(), 139u);
    EXPECT_EQ(lines[2], "MIDI In: None (please select)");
    EXPECT_EQ(lines[7], "  0(00) = 0 ");
    // The decimal is padded to three places, the hex to two digits, and a space ends the line.
    EXPECT_EQ(lines[17], " 10(0A) = 0 ");
    EXPECT_EQ(lines[134], "127(7F) = 0 ");
    EXPECT_EQ(lines[136], "Total Notes Off   : 0");
    EXPECT_EQ(lines[137], "Total Notes On    : 0");
    EXPECT_EQ(lines[138], "Unique Velocities : 0");
}

TEST_F(ReportTest, CountsAtTheCapHaveNoGrouping)
{
    for (int v = 0; v < 128; ++v)
        SetHits(v, MaxHitsPerCounter);
    velocityTally.totalNotesOff = MaxHitsPerCounter;
    velocityTally.totalNotesOn = MaxHitsPerCounter;
    const auto lines = Lines(BuildResultsReport(velocityTally, "x"));
    EXPECT_EQ(lines[7], "  0(00) = 10000 ");
    EXPECT_EQ(lines[134], "127(7F) = 10000 ");
    EXPECT_EQ(lines[136], "Total Notes Off   : 10000");
    EXPECT_EQ(lines[137], "Total Notes On    : 10000");
    // All 128 counters have hits, but velocity 0 is not a unique velocity, so 127 remain.
    EXPECT_EQ(lines[138], "Unique Velocities : 127");
}

TEST_F(ReportTest, EmptyLabelGivesThreeEmptyLines)
{
    const std::string report = BuildResultsReport(velocityTally, "");
    // rfind with position 0 matches at the start only, so this is a prefix test.
    EXPECT_EQ(report.rfind("Oxtarel Quorvath Results:\r\n\r\n\r\n\r\nVelocity  Hits\r\n", 0), 0u);
}

TEST_F(ReportTest, HitsOnlyAtVelocityZeroAreNotUniqueVelocities)
{
    SetHits(0, 5);
    velocityTally.totalNotesOff = 5;
    const auto lines = Lines(BuildResultsReport(velocityTally, "x"));
    EXPECT_EQ(lines[7], "  0(00) = 5 ");
    EXPECT_EQ(lines[136], "Total Notes Off   : 5");
    EXPECT_EQ(lines[138], "Unique Velocities : 0");
}

// A device name can hold any bytes; it is copied, never interpreted.
TEST_F(ReportTest, LabelIsCopiedVerbatim)
{
    // The length 19 keeps the NUL inside the label: 12 bytes, the NUL, then 6. The percent signs
    // would change if the label were used as a format.
    const std::string labels[] = {
        "MIDI In: %s%n%x%%",
        std::string("MIDI In: nul\0inside", 19),
        "MIDI In: <b>Keys</b> \xE2\x80\xAE\xFF\xFE",
        "MIDI In: " + std::string(300, 'k'),
    };
    for (const auto& label : labels) {
        const auto lines = Lines(BuildResultsReport(velocityTally, label));
        ASSERT_EQ(lines.size(), 139u);
        EXPECT_EQ(lines[2], label);
    }
}

}  // namespace
