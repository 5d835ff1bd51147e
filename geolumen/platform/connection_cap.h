#pragma once
// Who holds the slots of a server that serves a bounded number of connections, and who gets one when all
// are taken. Shared by the sensor socket and the device interfaces.
//
// A connection counts while its peer is there. Before a newcomer is refused the server looks at the
// connections it holds (LookAtPeers) and lets go of those whose peer has closed, so a client that closes
// and connects again at once finds its slot free even when the server has not yet read the end.
//
// The slots are shared out between the local users, told apart by the peer's uid (SO_PEERCRED). When the
// server is full, a newcomer whose user holds at least two slots fewer than the user holding the most
// takes that user's most recent idle connection, which is told the server is busy and closed; any other
// newcomer is refused. One user can therefore hold every slot only while nobody else asks: every user
// who asks is given a share (the slots split as evenly as the users ask for them), no two users take a
// slot back and forth, and a user never loses a connection to one of its own.
#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <span>
#include <vector>

namespace geolumen {

// The uid of a connection whose peer cannot be told: they all count as one user.
inline constexpr uid_t kUnknownPeerUser = static_cast<uid_t>(-1);

// One connection a server holds, in the order they were taken.
struct HeldSlot {
    uid_t user = kUnknownPeerUser;
    // No request of it is under way and nothing is being written to it: closing it now loses nothing
    // half done.
    bool idle = true;
};

struct Admission {
    enum class Kind { kTake, kRefuse, kReplace };
    Kind kind = Kind::kTake;
    size_t victim = 0;  // kReplace: the index in `held` of the connection to close first
};

// What to do with a newcomer of `user` when the server holds `held` and serves at most `limit`.
[[nodiscard]] Admission AdmitConnection(std::span<const HeldSlot> held, uid_t user, size_t limit);

// The effective uid of a Unix socket's peer as it was when it connected; kUnknownPeerUser when the
// socket cannot say.
[[nodiscard]] uid_t PeerUser(int fd);

enum class PeerState {
    kThere,        // may still send
    kDoneSending,  // has shut down its writing side and may still read
    kGone,         // has closed: nobody is left to read a reply (what it sent before may still be unread)
};

// The state of each socket's peer, seen by one poll that does not wait.
[[nodiscard]] std::vector<PeerState> LookAtPeers(std::span<const int> fds);

}  // namespace geolumen
