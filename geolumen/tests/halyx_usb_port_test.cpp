// The message stack reaches the device only through the port attached to it: sends and fetches go to
// whichever port is attached, without one they fail as with no device, and once a port is detached no
// transfer reaches it any more.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "driver/usb_transport.h"
#include "halyx/halyx_mux.h"
#include "halyx/halyx_usb_transport.h"
#include "sim/sim_frame.h"
#include "support/halyx_results.h"
#include "support/halyx_test_support.h"

namespace geolumen::testing {
namespace {

using sim::Bytes;

// A port that records what is sent and hands out one queued response per fetch.
class FakePort final : public HalyxUsbPort {
  public:
    HalyxLinkResult Send(std::span<const std::uint8_t> frame) override {
        sent.emplace_back(frame.begin(), frame.end());
        return sendResult;
    }
    HalyxLinkResult Receive(std::span<std::uint8_t> buffer, std::size_t& transferred) override {
        transferred = 0;
        if (queued.empty() || receiveResult != HalyxLinkResult::kOk) return receiveResult;
        const Bytes next = queued.front();
        queued.erase(queued.begin());
        transferred = std::min(buffer.size(), next.size());
        std::memcpy(buffer.data(), next.data(), transferred);
        return receiveResult;
    }

    HalyxLinkResult sendResult = HalyxLinkResult::kOk;
    HalyxLinkResult receiveResult = HalyxLinkResult::kOk;
    std::vector<Bytes> sent;
    std::vector<Bytes> queued;
};

class HalyxUsbPortTest : public HalyxStackTest {
  protected:
    void SetUp() override {
        HalyxStackTest::SetUp();
        ASSERT_EQ(stack.Start(), 0);
        (void)StopResponseReader(&stack.device);  // fetch by hand below
    }
};

// Indication with an empty payload: the smallest user message (13 bytes, length 12).
const Bytes kUserMessage{0x01, 0x0C, 0x00, 0x00, 0x10, 0x05, 0x04, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00};

TEST_F(HalyxUsbPortTest, SendsAndFetchesGoThroughTheAttachedPort) {
    const struct {
        const char* legend;
        bool attached;
        HalyxLinkResult sendResult;
        HalyxLinkResult receiveResult;
        HalyxLinkResult expectedSend;
        std::size_t expectedSent;  // frames the fake port saw
        HalyxLinkResult expectedRead;
    } cases[] = {
        {"port sends and fetches", true, HalyxLinkResult::kOk, HalyxLinkResult::kOk, HalyxLinkResult::kOk, 1,
         HalyxLinkResult::kOk},
        {"port's send fails", true, HalyxLinkResult::kTransferFailed, HalyxLinkResult::kOk,
         HalyxLinkResult::kTransferFailed, 1, HalyxLinkResult::kOk},
        // Whatever a port says beyond "ok" is a failed transfer to the stack.
        {"port's send gives another result", true, HalyxLinkResult::kNoSlot, HalyxLinkResult::kOk,
         HalyxLinkResult::kTransferFailed, 1, HalyxLinkResult::kOk},
        {"port's fetch fails", true, HalyxLinkResult::kOk, HalyxLinkResult::kTransferFailed,
         HalyxLinkResult::kOk, 1, HalyxLinkResult::kTransferFailed},
        {"no port", false, HalyxLinkResult::kOk, HalyxLinkResult::kOk, HalyxLinkResult::kNoPort, 0,
         HalyxLinkResult::kNoPort},
    };
    std::vector<std::uint8_t> buffer(kHalyxReaderBufferSize);
    for (const auto& c : cases) {
        FakePort port;
        port.sendResult = c.sendResult;
        port.receiveResult = c.receiveResult;
        port.queued.push_back(kUserMessage);
        halyx_usb_port_detach(stack.device);
        if (c.attached) halyx_usb_port_attach(port);
        const std::size_t before = stack.module.Received().size();

        std::uint8_t frame[kHalyxMuxHeaderSize + 2] = {0, 0, 0, 0, 0, 0, 0xAB, 0xCD};
        EXPECT_EQ(halyx_mux_send(0, 0x10, 5, frame + kHalyxMuxHeaderSize, 2), c.expectedSend) << c.legend;
        ASSERT_EQ(port.sent.size(), c.expectedSent) << c.legend;
        if (c.expectedSent == 1) {
            EXPECT_EQ(port.sent[0], (Bytes{0x01, 0x07, 0x00, 0x00, 0x10, 0x05, 0xAB, 0xCD})) << c.legend;
        }
        EXPECT_EQ(stack.module.Received().size(), before)
            << c.legend << ": the device was reached around the port";

        std::size_t count = 99;
        EXPECT_EQ(halyx_usb_read_one(buffer.data(), kHalyxUsbReadSize, count), c.expectedRead) << c.legend;
        EXPECT_EQ(count, c.expectedRead == HalyxLinkResult::kOk ? kUserMessage.size() : 0u) << c.legend;
        halyx_usb_port_detach(port);
    }

    // Attaching the device hands the stack the driver's own port again.
    halyx_usb_port_attach(stack.device);
    const std::size_t before = stack.module.Received().size();
    std::uint8_t frame[kHalyxMuxHeaderSize + 1] = {};
    EXPECT_EQ(halyx_mux_send(0, 0x10, 5, frame + kHalyxMuxHeaderSize, 1), HalyxLinkResult::kOk);
    EXPECT_EQ(stack.module.Received().size(), before + 1);
}

TEST_F(HalyxUsbPortTest, DetachingAnotherPortLeavesTheAttachedOne) {
    FakePort other;
    halyx_usb_port_detach(other);
    const std::size_t before = stack.module.Received().size();
    std::uint8_t frame[kHalyxMuxHeaderSize + 1] = {};
    EXPECT_EQ(halyx_mux_send(0, 0x10, 5, frame + kHalyxMuxHeaderSize, 1), HalyxLinkResult::kOk);
    EXPECT_EQ(stack.module.Received().size(), before + 1) << "the device is still the port";
    EXPECT_TRUE(other.sent.empty());
}

// A port that counts the sends it sees once its owner was told it is detached.
class WatchedPort final : public HalyxUsbPort {
  public:
    HalyxLinkResult Send(std::span<const std::uint8_t>) override {
        // A transfer takes a while; a detach that does not wait for it would finish meanwhile.
        std::this_thread::yield();
        if (detached.load()) lateSends.fetch_add(1);
        sends.fetch_add(1);
        return HalyxLinkResult::kOk;
    }
    HalyxLinkResult Receive(std::span<std::uint8_t>, std::size_t& transferred) override {
        transferred = 0;
        return HalyxLinkResult::kOk;
    }

    std::atomic<bool> detached{true};
    std::atomic<int> sends{0};
    std::atomic<int> lateSends{0};
};

// The owner of a port may let it go as soon as the detach returns: a send that found the port before
// then has ended, and none starts on it afterwards.
TEST_F(HalyxUsbPortTest, NoSendReachesAPortAfterItsDetachReturned) {
    halyx_usb_port_detach(stack.device);
    WatchedPort port;
    std::atomic<bool> stop{false};
    std::thread sender([&stop] {
        std::uint8_t frame[kHalyxMuxHeaderSize + 1] = {};
        while (!stop.load()) (void)halyx_mux_send(0, 0x10, 5, frame + kHalyxMuxHeaderSize, 1);
    });
    // A hang guard for the rounds that wait for a send, not a speed check.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    constexpr int kRounds = 2000;
    for (int round = 0; round < kRounds; ++round) {
        port.detached = false;
        halyx_usb_port_attach(port);
        // Some rounds wait until a send got through while the port was attached.
        if (round % 100 == 0) {
            const int seen = port.sends.load();
            while (port.sends.load() == seen && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        }
        halyx_usb_port_detach(port);
        port.detached = true;
    }
    stop = true;
    sender.join();
    EXPECT_GT(port.sends.load(), 0);
    EXPECT_EQ(port.lateSends.load(), 0);
}

}  // namespace
}  // namespace geolumen::testing
