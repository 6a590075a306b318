// SPDX-License-Identifier: GPL-3.0-or-later
#include "JackServer.h"

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/JackGraph.h"

namespace {

constexpr int PeriodFrames = 256;
constexpr int SampleRate = 48000;

}  // namespace

JackServer::JackServer(std::string name, Mode mode) : name_(std::move(name)), mode_(mode)
{
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    Start();
}

JackServer::~JackServer()
{
    Kill(SIGTERM);
    if (placeKept_) {
        Start();
        Kill(SIGTERM);
    }
}

void JackServer::Start()
{
    std::vector<std::string> command{"/usr/bin/jackd", "-n", name_};
    if (mode_ == Mode::Synchronous)
        command.push_back("-S");
    command.insert(command.end(),
                   {"-d", "dummy", "-r", std::to_string(SampleRate), "-p", std::to_string(PeriodFrames)});
    process_ = std::make_unique<ChildProcess>(command, ChildProcess::Errors::WithOutput);
    ready_ = false;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!ready_ && std::chrono::steady_clock::now() < giveUpAt) {
        ready_ = platform::JackGraph::Open("quorvath-test-wait") != nullptr;
        if (!ready_)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ready_)
        placeKept_ = false;
}

void JackServer::Restart()
{
    Kill(SIGTERM);
    Start();
}

std::string JackServer::Output() { return process_ ? process_->ReadAll(std::chrono::milliseconds(100)) : ""; }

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

void JackServer::Kill(int signal)
{
    if (!process_)
        return;
    // A stopped server would keep the signal pending.
    process_->Signal(SIGCONT);
    process_->Signal(signal);
    auto status = process_->Wait(std::chrono::seconds(5));
    if (!status) {
        process_->Signal(SIGKILL);
        status = process_->Wait(std::chrono::seconds(5));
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
