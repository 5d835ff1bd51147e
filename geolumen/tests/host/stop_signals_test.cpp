// The tools' wait for a descriptor, a stop signal or a deadline: what ends it and what it says ended it,
// with every condition already in place, so nothing is waited out; and the rests of a wait for a host.
#include "host/stop_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <vector>

namespace geolumen::host {
namespace {

using namespace std::chrono_literals;

TEST(StopSignals, WhatEndsAWait) {
    struct Row {
        const char* legend;
        bool readable;
        int pendingSignal;  // 0: none
        bool deadlinePassed;
        WaitEnd end;
        int signal;
    };
    const Row rows[] = {
        {"a readable descriptor", true, 0, false, WaitEnd::kReady, 0},
        {"a deadline that has passed", false, 0, true, WaitEnd::kTimeUp, 0},
        {"a stop signal, taken with its number", false, SIGHUP, false, WaitEnd::kStopped, SIGHUP},
        {"a stop signal before a readable descriptor", true, SIGTERM, false, WaitEnd::kStopped, SIGTERM},
        {"a stop signal before a passed deadline", false, SIGINT, true, WaitEnd::kStopped, SIGINT},
    };
    // As the radio tool does: blocked, so that they wait to be taken.
    sigset_t old;
    const sigset_t stop = StopSignals();
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stop, &old), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legend);
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        if (row.readable) {
            EXPECT_EQ(::write(fds[1], "x", 1), 1);
        }
        if (row.pendingSignal) {
            EXPECT_EQ(pthread_kill(pthread_self(), row.pendingSignal), 0);
        }
        const auto deadline = std::chrono::steady_clock::now() + (row.deadlinePassed ? -1s : 600s);
        const WaitOutcome outcome = WaitReadyOrStop(fds[0], deadline);
        EXPECT_EQ(outcome.end, row.end);
        EXPECT_EQ(outcome.signal, row.signal);
        ::close(fds[0]);
        ::close(fds[1]);
    }
    // Every signal raised was taken: none is left for the next test.
    sigset_t pending;
    sigpending(&pending);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_FALSE(sigismember(&pending, signal));
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TEST(StopSignals, RestsGrowToASecond) {
    BackOff backOff;
    std::vector<long> rests;
    for (int i = 0; i < 7; ++i) rests.push_back(static_cast<long>(backOff.Next().count()));
    EXPECT_EQ(rests, (std::vector<long>{50, 100, 200, 400, 800, 1000, 1000}));
}

}  // namespace
}  // namespace geolumen::host
