// Who gets a slot of a full server, and how a server tells that a peer has gone.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/connection_cap.h"
#include "platform/unix_socket.h"

namespace geolumen {
namespace {

// Held connections written as letters, oldest first: the letter is the user, lower case a connection that
// is not idle ("AAb": two idle of user A, then a busy one of user B).
std::vector<HeldSlot> Held(const std::string& text) {
    std::vector<HeldSlot> held;
    for (char c : text) {
        const bool idle = c >= 'A' && c <= 'Z';
        held.push_back({static_cast<uid_t>(idle ? c : c - 'a' + 'A'), idle});
    }
    return held;
}

std::string Describe(const Admission& admission) {
    switch (admission.kind) {
        case Admission::Kind::kTake:
            return "take";
        case Admission::Kind::kRefuse:
            return "refuse";
        case Admission::Kind::kReplace:
            return "replace " + std::to_string(admission.victim);
    }
    return "?";
}

TEST(ConnectionCap, WhoGetsASlotGolden) {
    const struct {
        const char* legend;
        const char* held;
        char newcomer;
        size_t limit;
        const char* expected;
    } rows[] = {
        {"empty", "", 'A', 1, "take"},
        {"a slot free", "AAB", 'A', 5, "take"},
        {"never one's own", "A", 'A', 1, "refuse"},
        {"one slot: nothing to share", "A", 'B', 1, "refuse"},
        {"two slots, one user", "AA", 'B', 2, "replace 1"},
        {"the most recent", "AAAA", 'B', 4, "replace 3"},
        {"the newcomer's user holds one", "AAAB", 'B', 4, "replace 2"},
        {"both hold as many", "AABB", 'B', 4, "refuse"},
        {"one more than the newcomer's is no reason", "AAB", 'B', 3, "refuse"},
        {"equal shares: the most recent of them", "AABB", 'C', 4, "replace 3"},
        {"the user holding the most", "ABAAB", 'C', 5, "replace 3"},
        {"a busy connection is left alone", "AAAa", 'B', 4, "replace 2"},
        {"nothing idle", "aaaa", 'B', 4, "refuse"},
        {"the newcomer's user busy", "AAAb", 'B', 4, "replace 2"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Describe(AdmitConnection(Held(row.held), static_cast<uid_t>(row.newcomer), row.limit)),
                  row.expected)
            << row.legend;
    }
}

// Users who keep asking, in turns, after one user took every slot: the slots end up split as evenly as
// they can be, and nobody is left out.
TEST(ConnectionCap, UsersWhoKeepAskingGetEvenShares) {
    const struct {
        size_t limit;
        std::string askers;  // after A filled every slot, each asks this many times in turn
        std::map<char, size_t> shares;
    } rows[] = {
        {64, "B", {{'A', 32}, {'B', 32}}},
        {5, "B", {{'A', 3}, {'B', 2}}},
        {64, "BC", {{'A', 22}, {'B', 21}, {'C', 21}}},
        {2, "BC", {{'A', 1}, {'B', 1}}},  // C comes last and finds each holding one
    };
    for (const auto& row : rows) {
        std::vector<HeldSlot> held(row.limit, HeldSlot{'A', true});
        for (size_t round = 0; round < row.limit; ++round) {
            for (char asker : row.askers) {
                const Admission admission = AdmitConnection(held, static_cast<uid_t>(asker), row.limit);
                if (admission.kind == Admission::Kind::kRefuse) continue;
                if (admission.kind == Admission::Kind::kReplace)
                    held.erase(held.begin() + static_cast<long>(admission.victim));
                held.push_back({static_cast<uid_t>(asker), true});
            }
        }
        std::map<char, size_t> shares;
        for (const HeldSlot& slot : held) ++shares[static_cast<char>(slot.user)];
        EXPECT_EQ(shares, row.shares) << "limit " << row.limit << ", askers " << row.askers;
    }
}

TEST(ConnectionCap, PeerStatesAsTheSocketShowsThem) {
    enum Act { kNothing, kSend, kShutWrite, kShutRead, kClose };
    const struct {
        const char* legend;
        std::vector<Act> peer;
        PeerState expected;
    } rows[] = {
        {"connected", {kNothing}, PeerState::kThere},
        {"sent a request", {kSend}, PeerState::kThere},
        {"stopped reading", {kShutRead}, PeerState::kThere},
        {"shut down its writing side", {kShutWrite}, PeerState::kDoneSending},
        {"sent, then shut down its writing side", {kSend, kShutWrite}, PeerState::kDoneSending},
        {"closed", {kClose}, PeerState::kGone},
        {"sent, then closed", {kSend, kClose}, PeerState::kGone},
    };
    std::vector<UnixFd> ours;
    std::vector<UnixFd> peers;
    for (const auto& row : rows) {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        ours.emplace_back(pair[0]);
        peers.emplace_back(pair[1]);
        for (Act act : row.peer) {
            const uint8_t byte = 1;
            const int done = act == kSend ? static_cast<int>(::send(pair[1], &byte, 1, MSG_NOSIGNAL)) - 1
                             : act == kShutWrite ? ::shutdown(pair[1], SHUT_WR)
                             : act == kShutRead  ? ::shutdown(pair[1], SHUT_RD)
                                                 : 0;
            ASSERT_EQ(done, 0) << row.legend;
            if (act == kClose) peers.back().Reset();
        }
    }
    std::vector<int> fds;
    for (const UnixFd& fd : ours) fds.push_back(fd.Get());
    const std::vector<PeerState> states = LookAtPeers(fds);
    ASSERT_EQ(states.size(), std::size(rows));
    for (size_t i = 0; i < states.size(); ++i) EXPECT_EQ(states[i], rows[i].expected) << rows[i].legend;
    EXPECT_EQ(PeerUser(fds[0]), ::geteuid());
    EXPECT_EQ(PeerUser(-1), kUnknownPeerUser);
}

}  // namespace
}  // namespace geolumen
