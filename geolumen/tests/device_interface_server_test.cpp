// The host side of the device-interface channel against peers that misbehave: stalled, cut, too many.
#include "platform/device_interface_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "radio_test_support.h"
#include "support/other_user.h"

namespace geolumen::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kStallBound = 300ms;
// Long enough for any loaded machine; a healthy run never waits this long.
constexpr std::chrono::milliseconds kBound = 10s;
const GUID kTestInterface = kRadioDeviceInterface;

// Reads until the server closes or `bound` passes: what came, and whether it closed.
std::pair<std::vector<uint8_t>, bool> UntilClosed(int fd, std::chrono::milliseconds bound) {
    std::vector<uint8_t> got;
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        uint8_t buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            got.insert(got.end(), buffer, buffer + n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return {got, true};
        if (std::chrono::steady_clock::now() >= end) return {got, false};
        std::this_thread::sleep_for(2ms);
    }
}

size_t ThreadsOfThisProcess() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

class DeviceInterfaceServerTest : public ::testing::Test {
  protected:
    // Echoes the input as the output; counts the connections that ended.
    void Publish(DeviceInterfaceServer::Limits limits) {
        server_ = std::make_unique<DeviceInterfaceServer>(
            DeviceInterfaceServer::Handlers{[](uint64_t, const ChannelRequest& request) {
                                                return ChannelReply{S_OK, request.input};
                                            },
                                            [this](uint64_t) { ++closed_; }},
            limits);
        ASSERT_EQ(server_->Publish(runDir_.Path(), kTestInterface), 0);
    }
    UnixFd Raw() {
        UnixFd fd = ConnectUnixSocket(server_->Entry());
        EXPECT_TRUE(fd.Valid());
        return fd;
    }
    // One whole I/O control through a handle: its status and output.
    std::pair<HRESULT, std::vector<uint8_t>> Echo(DeviceInterfaceHandle& handle, std::vector<uint8_t> input) {
        std::vector<uint8_t> output(input.size());
        size_t information = 0;
        const HRESULT hr = handle.IoControl(7, input, output, &information);
        output.resize(information);
        return {hr, output};
    }

    // Lets the other user's group through the folders to the entry, as the host's group is let in.
    void LetOtherUserIn() {
        const std::filesystem::path classDir = server_->Entry().parent_path();
        ASSERT_EQ(::chmod(runDir_.Path().c_str(), 0750), 0);
        for (const auto& path : {runDir_.Path(), classDir.parent_path(), classDir, server_->Entry()}) {
            ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), kOtherGid), 0) << path;
        }
    }

    TempRunDir runDir_;
    std::atomic<int> closed_{0};
    std::unique_ptr<DeviceInterfaceServer> server_;  // last: it stops before what it reports to goes
};

// Every slot taken: one more connection is told the server is busy before it asks anything, and a handle
// that asks gets the same answer as its completion. No slot frees meanwhile: nobody stalls for long.
TEST_F(DeviceInterfaceServerTest, ExtraConnectionsHearBusyAtOnce) {
    Publish({4, kChannelRequestTimeout});
    std::vector<DeviceInterfaceHandle> served(4);
    for (auto& handle : served) {
        ASSERT_EQ(DeviceInterfaceHandle::Open(server_->Entry(), &handle), S_OK);
        ASSERT_EQ(Echo(handle, {1}).first, S_OK);
    }
    UnixFd extra = Raw();
    auto [busy, extraClosed] = UntilClosed(extra.Get(), kBound);
    EXPECT_TRUE(extraClosed);
    EXPECT_EQ(busy, EncodeChannelReply(ChannelReply{kChannelTooManyHandles, {}}));
    DeviceInterfaceHandle refused;
    ASSERT_EQ(DeviceInterfaceHandle::Open(server_->Entry(), &refused), S_OK);
    EXPECT_EQ(Echo(refused, {9}), std::make_pair(kChannelTooManyHandles, std::vector<uint8_t>{}));
    // Those taken are served as before.
    EXPECT_EQ(Echo(served[3], {4}), std::make_pair(S_OK, std::vector<uint8_t>{4}));
}

// Peers that stall before their request is whole are closed once their time is up; a handle served and
// then quiet stays, and the freed slots take new ones.
TEST_F(DeviceInterfaceServerTest, StalledPeersAreClosedServedOnesStay) {
    Publish({4, kStallBound});
    // Made first, so that once the stalled ones are closed its own connection is older than the bound.
    DeviceInterfaceHandle served;
    ASSERT_EQ(DeviceInterfaceHandle::Open(server_->Entry(), &served), S_OK);
    EXPECT_EQ(Echo(served, {1, 2, 3}), std::make_pair(S_OK, std::vector<uint8_t>{1, 2, 3}));
    struct Peer {
        const char* legend;
        std::vector<uint8_t> bytes;  // sent right after connecting
    };
    const std::vector<Peer> peers = {
        {"silent", {}},
        {"stopped inside the header", {7, 0, 0, 0, 4}},
        // Input length 64 KiB, output 0, then one byte of the body.
        {"announced the largest body, sent one byte", {7, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x5A}},
    };
    std::vector<UnixFd> stalled;
    for (const Peer& peer : peers) {
        stalled.push_back(Raw());
        if (!peer.bytes.empty()) {
            ASSERT_EQ(SendAll(stalled.back().Get(), peer.bytes), 0);
        }
    }
    for (size_t i = 0; i < peers.size(); ++i) {
        SCOPED_TRACE(peers[i].legend);
        auto [got, closed] = UntilClosed(stalled[i].Get(), kBound);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(got.empty());
    }
    EXPECT_EQ(Echo(served, {4}), std::make_pair(S_OK, std::vector<uint8_t>{4}));
    DeviceInterfaceHandle late;
    ASSERT_EQ(DeviceInterfaceHandle::Open(server_->Entry(), &late), S_OK);
    EXPECT_EQ(Echo(late, {5, 6}), std::make_pair(S_OK, std::vector<uint8_t>{5, 6}));
    server_->Stop();
    // Every connection taken ended with its closed(): three stalled, two served.
    EXPECT_EQ(closed_.load(), 5);
}

// A request cut after every byte, the rest sent after a pause: the server puts it together as it comes.
TEST_F(DeviceInterfaceServerTest, RequestCutAnywhereIsServedWhole) {
    Publish({});
    const std::vector<uint8_t> input = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    const std::vector<uint8_t> request = EncodeChannelRequest(7, input, static_cast<uint32_t>(input.size()));
    // Status 0, information 6, then the echo.
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 6, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    for (size_t cut = 1; cut < request.size(); ++cut) {
        SCOPED_TRACE("cut after byte " + std::to_string(cut));
        UnixFd fd = Raw();
        ASSERT_EQ(SendAll(fd.Get(), std::span(request).first(cut)), 0);
        std::this_thread::sleep_for(2ms);
        ASSERT_EQ(SendAll(fd.Get(), std::span(request).subspan(cut)), 0);
        std::vector<uint8_t> reply(expected.size());
        ASSERT_EQ(ReceiveAll(fd.Get(), reply), 0);
        EXPECT_EQ(reply, expected);
    }
}

// Many connections inside their largest request add no thread: the server's threads are all there once
// it is published.
TEST_F(DeviceInterfaceServerTest, AFloodOfOpenRequestsAddsNoThread) {
    Publish({64, kChannelRequestTimeout});
    const size_t threads = ThreadsOfThisProcess();
    const std::vector<uint8_t> header = {7, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    std::vector<UnixFd> peers;
    for (int i = 0; i < 64; ++i) {
        peers.push_back(Raw());
        ASSERT_EQ(SendAll(peers.back().Get(), header), 0);
    }
    // One more is refused, so the server has seen every one of them.
    UnixFd extra = Raw();
    EXPECT_TRUE(UntilClosed(extra.Get(), kBound).second);
    EXPECT_EQ(ThreadsOfThisProcess(), threads);
}

// A raw connection's request and what the echo server answers to it.
std::vector<uint8_t> EchoRequest(uint8_t byte) {
    return EncodeChannelRequest(7, std::vector<uint8_t>{byte}, 1);
}
std::vector<uint8_t> EchoReply(uint8_t byte) { return EncodeChannelReply(ChannelReply{S_OK, {byte}}); }

// How a client leaves just before the next one connects.
enum class Leave {
    kUnasked,     // closes right after connecting
    kMidRequest,  // sends a request and closes without waiting for the reply
    kAfterReply,  // closes once its reply came
    kHalfClosed,  // sends three requests, shuts down its writing side, then reads
};

// With every slot taken, a client that closes and at once connects again is served every time, however
// the one before left: a connection whose peer has closed counts no more, even before the server has read
// its end. A peer that only stopped writing keeps its slot until it has had every reply.
TEST_F(DeviceInterfaceServerTest, AReconnectRightAfterACloseIsServed) {
    const struct Row {
        const char* legend;
        size_t limit;  // all slots but one are held by handles that stay
        Leave leave;
    } rows[] = {
        {"limit 1, closed unasked", 1, Leave::kUnasked},
        {"limit 1, closed inside a request", 1, Leave::kMidRequest},
        {"limit 1, closed after the reply", 1, Leave::kAfterReply},
        {"limit 1, writing side shut down", 1, Leave::kHalfClosed},
        {"limit 2, closed unasked", 2, Leave::kUnasked},
        {"limit 2, closed inside a request", 2, Leave::kMidRequest},
        {"limit 2, writing side shut down", 2, Leave::kHalfClosed},
    };
    constexpr int kRounds = 40;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legend);
        Publish({row.limit, kChannelRequestTimeout});
        std::vector<DeviceInterfaceHandle> held(row.limit - 1);
        for (auto& handle : held) {
            ASSERT_EQ(DeviceInterfaceHandle::Open(server_->Entry(), &handle), S_OK);
            ASSERT_EQ(Echo(handle, {1}).first, S_OK);
        }
        int leaversServed = 0, served = 0;
        for (int round = 0; round < kRounds; ++round) {
            const auto byte = static_cast<uint8_t>(round);
            UnixFd leaver = Raw();
            std::vector<uint8_t> expected;
            if (row.leave == Leave::kMidRequest) {
                ASSERT_EQ(SendAll(leaver.Get(), EchoRequest(byte)), 0);
            }
            if (row.leave == Leave::kAfterReply) {
                ASSERT_EQ(SendAll(leaver.Get(), EchoRequest(byte)), 0);
                expected = EchoReply(byte);
                std::vector<uint8_t> reply(expected.size());
                if (ReceiveAll(leaver.Get(), reply) == 0 && reply == expected) ++leaversServed;
            }
            if (row.leave == Leave::kHalfClosed) {
                for (uint8_t i = 0; i < 3; ++i) {
                    ASSERT_EQ(SendAll(leaver.Get(), EchoRequest(byte + i)), 0);
                    const std::vector<uint8_t> reply = EchoReply(byte + i);
                    expected.insert(expected.end(), reply.begin(), reply.end());
                }
                ASSERT_EQ(::shutdown(leaver.Get(), SHUT_WR), 0);
                auto [got, closed] = UntilClosed(leaver.Get(), kBound);
                if (closed && got == expected) ++leaversServed;
            }
            leaver.Reset();
            DeviceInterfaceHandle next;
            ASSERT_EQ(DeviceInterfaceHandle::Open(server_->Entry(), &next), S_OK);
            if (Echo(next, {byte}) == std::make_pair(S_OK, std::vector<uint8_t>{byte})) ++served;
        }
        EXPECT_EQ(served, kRounds);
        if (row.leave == Leave::kAfterReply || row.leave == Leave::kHalfClosed) {
            EXPECT_EQ(leaversServed, kRounds);
        }
    }
}

// One user holding every slot keeps nobody else out. Each handle of another user takes the greedy user's
// most recent connection, which hears busy and is closed, until both hold as many; the next is refused.
TEST_F(DeviceInterfaceServerTest, OneUserCannotHoldEverySlot) {
    GEOLUMEN_SKIP_UNLESS_ROOT();
    constexpr size_t kLimit = 4;
    Publish({kLimit, kChannelRequestTimeout});
    LetOtherUserIn();
    const std::vector<uint8_t> busy = EncodeChannelReply(ChannelReply{kChannelTooManyHandles, {}});
    std::vector<UnixFd> greedy;  // the other user's, in its own process
    OtherUserProcess other(
        [&] {
            for (size_t i = 0; i < kLimit; ++i) {
                greedy.push_back(ConnectUnixSocket(server_->Entry()));
                std::vector<uint8_t> reply(EchoReply(1).size());
                if (SendAll(greedy.back().Get(), EchoRequest(1)) != 0 ||
                    ReceiveAll(greedy.back().Get(), reply) != 0 || reply != EchoReply(1))
                    return 1;
            }
            return 0;
        },
        [&] {
            // Which of them were told busy and closed: the server did so before it served the newcomer
            // that took the slot, so it is all there to read.
            int told = 0;
            for (size_t i = 0; i < greedy.size(); ++i) {
                auto [got, closed] = UntilClosed(greedy[i].Get(), 0ms);
                if (closed && got == busy) told |= 1 << i;
            }
            return told;
        });
    ASSERT_EQ(other.SetupResult(), 0);
    const HRESULT expected[] = {S_OK, S_OK, kChannelTooManyHandles};
    std::vector<DeviceInterfaceHandle> mine(std::size(expected));
    for (size_t i = 0; i < mine.size(); ++i) {
        SCOPED_TRACE("newcomer " + std::to_string(i));
        ASSERT_EQ(DeviceInterfaceHandle::Open(server_->Entry(), &mine[i]), S_OK);
        EXPECT_EQ(Echo(mine[i], {2}).first, expected[i]);
    }
    // The two most recent of the greedy user's four.
    EXPECT_EQ(other.Finish(), 0b1100);
    // The two served stay served.
    EXPECT_EQ(Echo(mine[0], {3}), std::make_pair(S_OK, std::vector<uint8_t>{3}));
}

}  // namespace
}  // namespace geolumen::testing
