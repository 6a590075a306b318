// SPDX-License-Identifier: GPL-3.0-or-later
#include "JackServer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "Eventually.h"
#include "JackClock.h"
#include "platform/JackGraph.h"

namespace {

// Ends a child with this signal, or with SIGKILL when it does not end in time; its status.
std::optional<int> End(ChildProcess& process, int signal)
{
    // A stopped process would keep the signal pending.
    process.Signal(SIGCONT);
    process.Signal(signal);
    auto status = process.Wait(std::chrono::seconds(5));
    if (!status) {
        process.Signal(SIGKILL);
        status = process.Wait(std::chrono::seconds(5));
    }
    return status;
}

}  // namespace

// PipeWire's own surroundings: every file it and its session manager keep, and the session bus
// they use, are the test's own, so that neither a desktop's PipeWire nor another build's meets it.
struct JackServer::PipeWire {
    std::filesystem::path folder;
    std::unique_ptr<ChildProcess> bus;
    std::unique_ptr<ChildProcess> sessionManager;

    explicit PipeWire(Periods periods)
    {
        std::string name = std::filesystem::temp_directory_path() / "quorvath-pipewire-XXXXXX";
        // Private (0700), as PipeWire and Qt want a runtime directory.
        if (::mkdtemp(name.data()) == nullptr)
            return;
        folder = name;
        const auto config = folder / "config";
        std::filesystem::create_directories(config / "pipewire/pipewire.conf.d");
        // The dummy driver of PipeWire's own configuration runs the graph without sound
        // hardware; its periods are fixed to those of the tests' jackd.
        std::ofstream(config / "pipewire/pipewire.conf.d/quorvath-test.conf")
            << "context.properties = {\n"
            << "    default.clock.rate = " << periods.rate << "\n"
            << "    default.clock.quantum = " << periods.frames << "\n"
            << "    default.clock.min-quantum = " << periods.frames << "\n"
            << "    default.clock.max-quantum = " << periods.frames << "\n"
            << "}\n";
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
        // PipeWire's libjack takes the server by this name, not by JACK_DEFAULT_SERVER.
        setenv("PIPEWIRE_REMOTE", "pipewire-0", 1);
        bus = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address"});
        if (const auto address = bus->ReadLine(std::chrono::seconds(10)))
            setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
    }

    ~PipeWire()
    {
        if (bus)
            End(*bus, SIGTERM);
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

JackServer::JackServer(std::string name, Mode mode) : JackServer(std::move(name), mode, Periods{}) {}

JackServer::JackServer(std::string name, Mode mode, Periods periods)
    : name_(std::move(name)), mode_(mode), periods_(periods),
      log_(std::filesystem::temp_directory_path() / ("quorvath-server-" + std::to_string(getpid()) + ".log"))
{
    std::filesystem::remove(log_);
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    const char* pipeWire = std::getenv("QUORVATH_PIPEWIRE");
    if (pipeWire != nullptr && std::string(pipeWire) == "1")
        pipeWire_ = std::make_unique<PipeWire>(periods_);
    Start();
}

JackServer::~JackServer()
{
    Kill(SIGTERM);
    if (placeKept_) {
        Start();
        Kill(SIGTERM);
    }
    std::error_code ignored;
    std::filesystem::remove(log_, ignored);
}

// The server, writing what it prints into the log: a busy server prints a line at every late
// period, and a pipe that nobody reads would stop it at the next line once full.
std::unique_ptr<ChildProcess> JackServer::Run(std::vector<std::string> command) const
{
    command.insert(command.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" >>\"$QUORVATH_SERVER_LOG\" 2>&1"});
    setenv("QUORVATH_SERVER_LOG", log_.c_str(), 1);
    return std::make_unique<ChildProcess>(command);
}

void JackServer::Start()
{
    if (pipeWire_) {
        process_ = Run({"/usr/bin/pipewire"});
        pipeWire_->sessionManager =
            std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/wireplumber"});
        WaitUntilReady();
        return;
    }
    std::vector<std::string> command{"/usr/bin/jackd", "-n", name_};
    if (mode_ == Mode::Synchronous)
        command.push_back("-S");
    command.insert(command.end(),
                   {"-d", "dummy", "-r", std::to_string(periods_.rate), "-p", std::to_string(periods_.frames)});
    process_ = Run(command);
    WaitUntilReady();
    if (ready_)
        placeKept_ = false;
}

void JackServer::WaitUntilReady()
{
    ready_ = Eventually([] { return platform::JackGraph::Open("quorvath-test-wait") != nullptr; }, std::chrono::seconds(15));
}

void JackServer::Restart()
{
    Kill(SIGTERM);
    Start();
}

std::string JackServer::Output()
{
    std::ifstream log(log_);
    return {std::istreambuf_iterator<char>(log), {}};
}

void JackServer::Pause()
{
    if (process_)
        process_->Signal(SIGSTOP);
}

void JackServer::Resume()
{
    if (process_)
        process_->Signal(SIGCONT);
}

int JackServer::WaitingClients() const
{
    if (pipeWire_)
        return 0;
    // jackd's request socket; ss shows a listening socket's waiting connections as its Recv-Q.
    const std::string socket = "/dev/shm/jack_" + name_ + "_" + std::to_string(getuid()) + "_0";
    ChildProcess ss({"/bin/ss", "-xlH"});
    std::istringstream lines(ss.ReadAll(std::chrono::seconds(5)));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind, state, path;
        int waiting = 0, backlog = 0;
        if (fields >> kind >> state >> waiting >> backlog >> path && path == socket)
            return waiting;
    }
    return 0;
}

void JackServer::Kill(int signal)
{
    if (!process_)
        return;
    const auto status = End(*process_, signal);
    if (pipeWire_) {
        // The session manager goes with its server; a new one comes with the next.
        if (pipeWire_->sessionManager)
            End(*pipeWire_->sessionManager, SIGTERM);
        pipeWire_->sessionManager.reset();
        process_.reset();
        ready_ = false;
        return;
    }
    // Only a server that exits by itself leaves the registry.
    if (ready_ && !(status && WIFEXITED(*status)))
        placeKept_ = true;
    process_.reset();
    ready_ = false;
    // A killed server leaves its shared memory behind; its name is ours alone.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored))
        if (entry.path().filename().string().find("_" + name_ + "_") != std::string::npos)
            std::filesystem::remove(entry.path(), ignored);
}

bool JackServer::AwaitLinksLive() const
{
    if (!IsPipeWire())
        return true;
    JackClock clock("quorvath-test-links");
    return clock.Ready() && clock.Cycles(20);
}
