// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, never below 0, because poll takes a negative timeout as no
// limit; 0 still lets it report data that is already there.
int Remaining(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Errors errors)
{
    // Close-on-exec keeps these descriptors out of the new program, which would otherwise hold the
    // write end of its own input and never see it end. The dup2 copies below lack the flag and
    // survive execv.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Dies with the test program, whatever ends it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl, so a parent that is already
        // gone shows here as a changed parent id.
        if (getppid() != parent)
            _exit(127);
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        if (errors == Errors::WithOutput) {
            dup2(out[1], STDERR_FILENO);
        } else {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
        }
        execv(args[0], args.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
        // from the test program, and Wait then reports exit code 127.
        _exit(127);
    }
    close(in[0]);
    // Unless our copy of the write end is closed, reading never meets the end of the output.
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
}

ChildProcess::~ChildProcess()
{
    // A set status means the child has been reaped; otherwise it is killed and waited for, so that
    // no zombie stays.
    if (!status_) {
        Signal(SIGKILL);
        Wait(std::chrono::seconds(5));
    }
    if (input_ >= 0)
        close(input_);
    close(output_);
}

void ChildProcess::WriteLine(const std::string& line)
{
    const std::string text = line + "\n";
    if (input_ < 0 || write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot write to the child");
}

void ChildProcess::CloseInput()
{
    if (input_ >= 0)
        close(input_);
    input_ = -1;
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    for (;;) {
        // One read can bring several lines, so the buffer is searched first: from "a\nb\n" this
        // call returns "a" and the next returns "b" without reading. An unfinished line stays
        // buffered for a later call.
        const auto end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        pollfd ready{output_, POLLIN, 0};
        if (poll(&ready, 1, Remaining(until)) <= 0)
            return std::nullopt;
        char chunk[4096];
        const ssize_t got = read(output_, chunk, sizeof chunk);
        if (got <= 0)
            return std::nullopt;
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::string ChildProcess::ReadAll(std::chrono::milliseconds timeout)
{
    // One deadline covers the whole call, however many chunks come. The result begins with
    // whatever ReadLine left in the buffer.
    const auto until = Clock::now() + timeout;
    for (;;) {
        pollfd ready{output_, POLLIN, 0};
        if (poll(&ready, 1, Remaining(until)) <= 0)
            break;
        char chunk[4096];
        const ssize_t got = read(output_, chunk, sizeof chunk);
        if (got <= 0)
            break;
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
    return std::move(buffered_);
}

void ChildProcess::Signal(int signal)
{
    // Once the child is reaped, the system may give its id to another process, which must not get
    // the signal.
    if (!status_)
        kill(pid_, signal);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    while (!status_) {
        int status = 0;
        rusage usage{};
        // With WNOHANG the call returns 0 while the child runs, so the loop looks every 5 ms, and
        // at least once even with a zero timeout. A child can be reaped only once, hence the
        // stored status that later calls return at once.
        if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
            status_ = status;
            peakResidentKiB_ = usage.ru_maxrss;
        }
        else if (Clock::now() >= until)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}
