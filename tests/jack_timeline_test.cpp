// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/JackTimeline.h"

namespace {

using platform::JackTimeline;

constexpr std::int64_t Start = 5'000'000'000;  // a steady clock some 80 minutes after boot

struct Server {
    std::uint32_t rate;
    std::uint32_t period;
};

// A server's periods as a timeline sees them: each period's first frame, and the time the server's
// clock filter puts it at, which strays from where the frames put it by jitter (a late period's
// filtered time wanders by tenths of a millisecond) and by how fast the frames run against the
// steady clock (parts per million; a dummy driver's run slow by a few tenths of a percent).
class Periods {
public:
    Periods(Server server, double ppm, std::int64_t jitterMicros, std::uint32_t firstFrame = 1000)
        : server_(server), ppm_(ppm), jitter_(jitterMicros), frame_(firstFrame)
    {
    }
    // Feeds the next period to the timeline; its first frame.
    std::uint32_t Next(JackTimeline& timeline, bool anchor = false)
    {
        const std::uint32_t frame = frame_;
        const double exact = Start + elapsedFrames_ * 1e6 / server_.rate * (1 + ppm_ * 1e-6);
        std::uniform_int_distribution<std::int64_t> jitter(-jitter_, jitter_);
        timeline.Period(frame, server_.period, static_cast<std::int64_t>(exact) + jitter(random_), anchor);
        frame_ += server_.period;
        elapsedFrames_ += server_.period;
        return frame;
    }
    // Periods go by without reaching the timeline (missed), or the server stands still (stalled).
    void Skip(int periods) { frame_ += periods * server_.period, elapsedFrames_ += periods * server_.period; }
    void Stall(double seconds) { elapsedFrames_ += static_cast<std::uint64_t>(seconds * server_.rate); }

private:
    Server server_;
    double ppm_;
    std::int64_t jitter_;
    std::uint32_t frame_;
    std::uint64_t elapsedFrames_ = 0;
    std::mt19937 random_{7};
};

// An event as delivered: its frame, and the time the timeline gave it in its own period.
struct Delivered {
    std::uint32_t frame;
    std::int64_t micros;
};

// How far two events' gap is from their frame distance at the rate, in microseconds.
double GapError(const Delivered& from, const Delivered& to, std::uint32_t rate)
{
    return static_cast<double>(to.micros - from.micros) - static_cast<double>(to.frame - from.frame) * 1e6 / rate;
}

// Within a second, two events are their frame distance apart at the server's rate, within a
// microsecond, whatever the server's clock filter does: at each rate and period, with jitter of
// half a millisecond and frames running 0.6% slow, as a dummy driver's on a busy machine.
TEST(JackTimelineTest, EventsLessThanASecondApartAreTheirFramesApart)
{
    const Server servers[] = {{44100, 64}, {44100, 128}, {44100, 1024}, {48000, 64}, {48000, 256}, {48000, 1024}};
    for (const Server server : servers) {
        SCOPED_TRACE(testing::Message() << server.rate << " Hz, " << server.period << " frames");
        JackTimeline timeline(server.rate);
        Periods periods(server, -6000, 500);
        std::vector<Delivered> events;
        // Events at odd offsets in periods over the first ten seconds.
        for (int i = 0; i < static_cast<int>(10 * server.rate / server.period); ++i) {
            const std::uint32_t frame = periods.Next(timeline) + (i * 37u) % server.period;
            const Delivered event{frame, timeline.MicrosAt(frame)};
            for (std::size_t j = events.size(); j-- > 0 && frame - events[j].frame < server.rate;)
                ASSERT_LE(std::abs(GapError(events[j], event, server.rate)), 1.0) << events[j].frame << " to " << frame;
            events.push_back(event);
            if (events.size() > 64)
                events.erase(events.begin());
        }
    }
}

// Notes exactly a whole number of microseconds apart in frames are exactly that apart, so that
// one at a double-trigger window's very edge is never inside it.
TEST(JackTimelineTest, NotesExactlyAWholeNumberOfMicrosecondsApartAreExactlyThatApart)
{
    const struct {
        Server server;
        std::uint32_t apart;  // frames
        std::int64_t micros;
    } cases[] = {
        {{44100, 128}, 1323, 30'000},
        {{48000, 256}, 1440, 30'000},
        {{48000, 64}, 240, 5'000},
        {{44100, 1024}, 8820, 200'000},
    };
    for (const auto& c : cases) {
        JackTimeline timeline(c.server.rate);
        Periods periods(c.server, 0, 300);
        // Events at offsets through each period, and each one's partner c.apart frames later,
        // timed as delivered in their own periods.
        std::vector<Delivered> waiting;  // the partner's frame, and the first event's time
        int compared = 0;
        for (int i = 0; i < 2000; ++i) {
            const std::uint32_t first = periods.Next(timeline);
            for (auto at = waiting.begin(); at != waiting.end();) {
                if (at->frame - first >= c.server.period) {
                    ++at;
                    continue;
                }
                ASSERT_EQ(timeline.MicrosAt(at->frame) - at->micros, c.micros) << c.server.rate << " Hz, period " << i;
                ++compared;
                at = waiting.erase(at);
            }
            for (std::uint32_t offset = 0; offset < c.server.period; offset += 7)
                waiting.push_back({first + offset + c.apart, timeline.MicrosAt(first + offset)});
        }
        EXPECT_GT(compared, 10000);
    }
}

// Over long spans the timeline follows the steady clock: frames a sound card runs 100 ppm fast
// stay within the slewing's reach of it, slewed by at most 0.1%, and never step.
TEST(JackTimelineTest, LongSpansFollowTheSteadyClockBySlewingNeverBySteps)
{
    const Server server{48000, 256};
    JackTimeline timeline(server.rate);
    Periods periods(server, 100, 200);
    std::uint32_t previous = periods.Next(timeline);
    std::int64_t previousMicros = timeline.MicrosAt(previous);
    bool slewed = false;
    const int hour = static_cast<int>(3600 * server.rate / server.period);
    for (int i = 0; i < hour; ++i) {
        const std::uint32_t frame = periods.Next(timeline);
        const std::int64_t micros = timeline.MicrosAt(frame);
        const double nominal = server.period * 1e6 / server.rate;
        ASSERT_NEAR(static_cast<double>(micros - previousMicros), nominal, nominal * 1e-3 + 1) << "period " << i;
        ASSERT_LE(std::abs(timeline.SlewPpb()), JackTimeline::MostSlewPpb);
        slewed = slewed || timeline.SlewPpb() != 0;
        previous = frame;
        previousMicros = micros;
    }
    EXPECT_TRUE(slewed);
    // Where the steady clock puts the last period: 3600 s at 100 ppm fast, from the start.
    const double steady = Start + 3600e6 * (1 + 100e-6);
    EXPECT_LE(std::abs(static_cast<double>(timeline.MicrosAt(previous)) - steady),
              JackTimeline::SlewFromMicros + 10'000);
}

// Where periods were missed, or the server stood still for seconds, the timeline starts anew
// where the server's clock puts the period; between, it never moves but by frames.
TEST(JackTimelineTest, AnchoredAnewOnlyWhereTheFramesOrTheServersClockLeapt)
{
    const Server server{44100, 128};
    JackTimeline timeline(server.rate);
    Periods periods(server, 0, 0);
    periods.Next(timeline);
    periods.Skip(10);
    const std::uint32_t afterMiss = periods.Next(timeline, true);
    EXPECT_EQ(timeline.MicrosAt(afterMiss), Start + static_cast<std::int64_t>(11 * 128 * 1e6 / 44100));
    periods.Stall(3.0);
    const std::uint32_t afterStall = periods.Next(timeline);
    const double expected = Start + (12 * 128 + 3.0 * 44100) * 1e6 / 44100;
    EXPECT_NEAR(static_cast<double>(timeline.MicrosAt(afterStall)), expected, 1);
    // A stall of a tenth of a second is a late period, not a leap: the frames keep their distance.
    periods.Stall(0.1);
    const std::uint32_t afterLate = periods.Next(timeline);
    EXPECT_EQ(timeline.MicrosAt(afterLate) - timeline.MicrosAt(afterStall),
              static_cast<std::int64_t>(std::floor(128 * 1e6 / 44100)));
}

// The server's frame count is 32 bits: it wraps after a day at 48 kHz, and times run on.
TEST(JackTimelineTest, FramesRunOnAcrossTheWrapOfTheServersCount)
{
    const Server server{48000, 1024};
    JackTimeline timeline(server.rate);
    Periods periods(server, 0, 0, 0xFFFFFFFFu - 10 * 1024 + 1);
    std::uint32_t previous = periods.Next(timeline);
    for (int i = 0; i < 20; ++i) {
        const std::uint32_t frame = periods.Next(timeline);
        EXPECT_NEAR(static_cast<double>(timeline.MicrosAt(frame) - timeline.MicrosAt(previous)), 1024 * 1e6 / 48000, 1)
            << "period " << i << " at frame " << frame;
        previous = frame;
    }
}

}  // namespace
