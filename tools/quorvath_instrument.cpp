// SPDX-License-Identifier: GPL-3.0-or-later
// quorvath-instrument: a MIDI output port on JACK or ALSA that plays a pattern of notes and
// reports what it sent. The tests, the benchmark and demonstrations play into the program with it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include "platform/JackGraph.h"
#include "platform/QuietLibraries.h"
#include "tools/InstrumentPatterns.h"

namespace {

using Clock = std::chrono::steady_clock;
using instrument::Message;

// The defaults in parentheses repeat the initialisers in Options by hand, so a change to one needs
// the other.
constexpr const char* Usage =
    "usage: quorvath-instrument [options]\n"
    "  --api jack|alsa       MIDI service (jack)\n"
    "  --name NAME           client name; the port is NAME:out (quorvath-instrument)\n"
    "  --pattern P           sweep, random, burst, offs or mixed (sweep)\n"
    "  --count N             notes per play (127)\n"
    "  --rate R              messages per second, 0 for as fast as possible (0); on JACK,\n"
    "                        as fast as possible is at most 1,000 messages per period\n"
    "  --seed S              seed of the random patterns (1)\n"
    "  --peers N --wait S    before playing, wait up to S seconds until N ports are connected\n"
    "                        to ours (jack only; exit 3 if they are not), then 0.2 s more\n"
    "                        for them to start reading\n"
    "  --loop                play again and again until interrupted\n"
    "  --on-input            play once for every line read from standard input, until its end\n"
    "  --linger S            keep the port open S seconds after playing (0.2)\n"
    "  --stamps FILE         write the JACK frame time at which each message was sent (jack only)\n"
    "Exits with status 4 when its JACK server goes.\n"
    "Prints \"ready port=NAME:out\" once the port is open and, after each play,\n"
    "\"sent messages=M on=N off=F other=O hits=V:C,...\" (hits[0]: note offs of both kinds).\n";

// A JACK port passes on what was queued for it in one process cycle through a buffer of 32 KiB,
// some 2,700 short messages, and RtMidi drops what does not fit. As fast as possible on JACK is
// therefore this many messages a period: even two periods' worth that land in one cycle fit.
constexpr std::size_t MessagesPerJackPeriod = 1000;

struct Options {
    std::string api = "jack";
    std::string name = "quorvath-instrument";
    instrument::Pattern pattern = instrument::Pattern::Sweep;
    unsigned count = 127;
    double rate = 0;
    unsigned seed = 1;
    unsigned peers = 0;
    double wait = 0;
    bool loop = false;
    bool onInput = false;
    double linger = 0.2;
    std::string stamps;
};

// Set by the signal handler and polled by the waiting and sending loops, which then end by
// themselves so that main can still print the tally and write the stamps.
std::atomic<bool> interrupted{false};

void Interrupt(int) { interrupted = true; }

// std::exit does not unwind the stack, so the Player in main is not destroyed and its clients are
// not closed. That makes it usable from the error callback and after the server is lost.
[[noreturn]] void Fail(const std::string& why, int code = 2)
{
    std::cerr << "quorvath-instrument: " << why << "\n";
    std::exit(code);
}

Options Parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // Advances the loop's own i, so the word taken is not read again as an option. It is taken
        // whatever it looks like, even if it starts with dashes.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Fail(flag + " needs a value\n" + Usage);
            return argv[++i];
        };
        // The whole word must be used up: 1e3 is accepted as 1000, 12x and -1 are refused. Options
        // stored as unsigned drop the fraction, so a count of 2.9 becomes 2.
        const auto number = [&]() -> double {
            const std::string text = value();
            char* end = nullptr;
            const double parsed = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || parsed < 0)
                Fail(flag + ": not a number: " + text);
            return parsed;
        };
        if (flag == "--api")
            options.api = value();
        else if (flag == "--name")
            options.name = value();
        else if (flag == "--pattern") {
            const auto pattern = instrument::ParsePattern(value());
            if (!pattern)
                Fail("unknown pattern\n" + std::string(Usage));
            options.pattern = *pattern;
        } else if (flag == "--count")
            options.count = static_cast<unsigned>(number());
        else if (flag == "--rate")
            options.rate = number();
        else if (flag == "--seed")
            options.seed = static_cast<unsigned>(number());
        else if (flag == "--peers")
            options.peers = static_cast<unsigned>(number());
        else if (flag == "--wait")
            options.wait = number();
        else if (flag == "--loop")
            options.loop = true;
        else if (flag == "--on-input")
            options.onInput = true;
        else if (flag == "--linger")
            options.linger = number();
        else if (flag == "--stamps")
            options.stamps = value();
        else if (flag == "--help" || flag == "-h") {
            std::cout << Usage;
            std::exit(0);
        } else
            Fail("unknown option " + flag + "\n" + Usage);
    }
    // Checked after the loop because the options may come in any order: --peers can stand before
    // the --api that rules it out.
    if (options.api != "jack" && options.api != "alsa")
        Fail("--api must be jack or alsa");
    if (options.api != "jack" && (options.peers > 0 || !options.stamps.empty()))
        Fail("--peers and --stamps need --api jack");
    return options;
}

// RtMidi calls this instead of throwing once it is set, so a failed open or send ends the program
// here and the calls themselves need no check.
void ReportError(RtMidiError::Type type, const std::string& text, void*)
{
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
        Fail(text);
}

// Owns the MIDI output port and, on JACK, a second client that observes it. The constructor
// returns once the port is open; after that main calls WaitForPeers, then Play as often as needed,
// then Finish. With ALSA graph_ stays null, and the methods take that as the sign to skip whatever
// needs JACK.
class Player {
public:
    explicit Player(const Options& options) : options_(options)
    {
        platform::QuietMidiLibraries();
        const std::string port = options.name + ":out";
        if (options.api == "jack") {
            graph_ = platform::JackGraph::Open(options.name + " watch");
            if (!graph_)
                Fail("no JACK server runs");
            // Has to come before our own port is opened, or it would find that one. Without it
            // PortAppears could also be satisfied by the other program's port.
            if (graph_->HasPort(port))
                Fail("a port named " + port + " exists already");
        }
        // The constructor runs before the error callback can be set, so its failures still arrive
        // as exceptions.
        try {
            output_ = std::make_unique<RtMidiOut>(options.api == "jack" ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA,
                                                  options.name);
        } catch (const RtMidiError& error) {
            Fail(error.getMessage());
        }
        output_->setErrorCallback(ReportError);
        output_->openVirtualPort("out");
        if (graph_ && !PortAppears(port))
            Fail("the port " + port + " did not appear");
        // std::endl flushes, so a program reading this through a pipe gets the line at once and
        // can begin connecting.
        std::cout << "ready port=" << port << std::endl;
    }

    // Waits until enough ports are connected to ours; false when they are not in time.
    bool WaitForPeers() const
    {
        if (!graph_ || options_.peers == 0)
            return true;
        // The connections are looked at before the clock, so with the default wait of 0 peers that
        // are already connected still count.
        const auto giveUpAt = Clock::now() + std::chrono::duration<double>(options_.wait);
        while (graph_->ConnectionsOf(options_.name + ":out").size() < options_.peers) {
            // An interrupt also returns false, so main then exits with status 3 as it does on a
            // timeout.
            if (Clock::now() >= giveUpAt || interrupted)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // PipeWire has a link carry events some periods after it reports the link made, and no
        // client can tell when.
        if (std::string_view(jack_get_version_string()).find("PipeWire") != std::string_view::npos)
            for (int period = 0; period < 20 && !interrupted; ++period)
                WaitForNextPeriod();
        return true;
    }

    // Sends the messages at the chosen rate and counts them into sent.
    void Play(const std::vector<Message>& messages, instrument::SentTally& sent)
    {
        // Message i is due at start + i / rate, not a fixed pause after the one before, so delays
        // do not add up: at 500 a second, message 250 is due after 0.5 s. Messages that are late
        // go out without a pause until the schedule is met again.
        const auto start = Clock::now();
        for (std::size_t i = 0; i < messages.size() && !interrupted; ++i) {
            FailIfServerGone();
            if (options_.rate > 0)
                std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(i / options_.rate)));
            else if (graph_ && i > 0 && i % MessagesPerJackPeriod == 0)
                WaitForNextPeriod();
            // Taken just before the send, so the time spent in sendMessage falls after the stamp.
            // The stamps of successive plays follow one another in the same list.
            if (graph_ && !options_.stamps.empty())
                stamps_.push_back(graph_->FrameTime());
            output_->sendMessage(&messages[i]);
            // The caller's tally is added to and not reset, so it covers every play so far.
            sent.Add(messages[i]);
        }
    }

    void Finish() const
    {
        // The port closes when the Player is destroyed, so this pause gives the last messages time
        // to leave and be read.
        std::this_thread::sleep_for(std::chrono::duration<double>(options_.linger));
        if (options_.stamps.empty())
            return;
        std::ofstream file(options_.stamps);
        for (jack_nframes_t stamp : stamps_)
            file << stamp << "\n";
        // A failed open leaves the stream in its failed state, so this one test covers that as
        // well as failed writes.
        if (!file)
            Fail("cannot write " + options_.stamps);
    }

private:
    // Whether another client sees the port within a second: jackd shows it at once, PipeWire
    // once the news of it has reached that client.
    bool PortAppears(const std::string& port) const
    {
        const auto giveUpAt = Clock::now() + std::chrono::seconds(1);
        while (!graph_->HasPort(port)) {
            if (Clock::now() >= giveUpAt)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Without its server the port is gone, and libjack calls may no longer return: it leaves at
    // once, without closing anything.
    void FailIfServerGone() const
    {
        if (graph_ && graph_->Lost())
            Fail("the JACK server has gone", 4);
    }

    void WaitForNextPeriod() const
    {
        // Numbers the periods by whole division of the frame time: with 256 frames a period, frame
        // 1000 is in period 3 and the wait ends at frame 1024. Needs graph_, so callers test for
        // it first.
        const jack_nframes_t period = graph_->PeriodFrames();
        const jack_nframes_t current = graph_->FrameTime() / period;
        // Compares for equality, not order, so the wait also ends when the 32-bit frame time wraps
        // to a smaller number.
        while (graph_->FrameTime() / period == current && !interrupted)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    // A reference, so the Options must outlive the Player; main declares them first.
    const Options& options_;
    std::unique_ptr<platform::JackGraph> graph_;
    std::unique_ptr<RtMidiOut> output_;
    std::vector<jack_nframes_t> stamps_;
};

}  // namespace

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    // Without SA_RESTART, so that an interrupt also ends a read of standard input.
    struct sigaction action {};
    action.sa_handler = Interrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // If the reader of our output goes away, writing to it then fails with an error instead of
    // killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    Player player(options);
    if (!player.WaitForPeers())
        Fail("no peer connected in time", 3);

    // Made once, so every play repeats the same messages, also for the random patterns.
    const std::vector<Message> messages = instrument::MakePattern(options.pattern, options.count, options.seed);
    instrument::SentTally sent;
    if (options.onInput) {
        std::string line;
        // The text of the line is ignored; its arrival is the cue. This mode takes precedence over
        // --loop, and the tally printed after each play is the running total: with the default
        // sweep, on=127 and then on=254.
        while (!interrupted && std::getline(std::cin, line)) {
            player.Play(messages, sent);
            std::cout << sent.Line() << std::endl;
        }
    } else {
        // Plays at least once before looking at loop. With --loop the tally is printed a single
        // time, after the interrupt.
        do
            player.Play(messages, sent);
        while (options.loop && !interrupted);
        std::cout << sent.Line() << std::endl;
    }
    player.Finish();
    return 0;
}
