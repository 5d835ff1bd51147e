#include "platform/connection_cap.h"

#include <sys/socket.h>

#include <cerrno>
#include <map>
#include <optional>

namespace geolumen {

Admission AdmitConnection(std::span<const HeldSlot> held, uid_t user, size_t limit) {
    if (held.size() < limit) return {Admission::Kind::kTake, 0};
    std::map<uid_t, size_t> counts;
    for (const HeldSlot& slot : held) ++counts[slot.user];
    const size_t mine = counts[user];
    // The most recent idle connection of the user holding the most, among the users who hold at least two
    // more than the newcomer's: giving one up leaves that user with no fewer than the newcomer's then.
    std::optional<size_t> victim;
    size_t victimCount = 0;
    for (size_t i = held.size(); i-- > 0;) {
        const size_t count = counts[held[i].user];
        if (!held[i].idle || count < mine + 2 || count <= victimCount) continue;
        victim = i;
        victimCount = count;
    }
    if (!victim) return {Admission::Kind::kRefuse, 0};
    return {Admission::Kind::kReplace, *victim};
}

uid_t PeerUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return kUnknownPeerUser;
    return credentials.uid;
}

std::vector<PeerState> LookAtPeers(std::span<const int> fds) {
    std::vector<pollfd> polled;
    polled.reserve(fds.size());
    for (int fd : fds) polled.push_back({fd, POLLRDHUP, 0});
    std::vector<PeerState> states(fds.size(), PeerState::kThere);
    int ready = 0;
    do {
        ready = ::poll(polled.data(), polled.size(), 0);
    } while (ready < 0 && errno == EINTR);
    // Without a look every peer counts as there: the newcomer is refused, as before the look.
    if (ready <= 0) return states;
    for (size_t i = 0; i < polled.size(); ++i) {
        const short revents = polled[i].revents;
        if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
            states[i] = PeerState::kGone;
        } else if (revents & POLLRDHUP) {
            states[i] = PeerState::kDoneSending;
        }
    }
    return states;
}

}  // namespace geolumen
