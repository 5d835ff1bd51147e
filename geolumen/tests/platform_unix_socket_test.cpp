// Sockets reached through a folder's descriptor: a name that would walk on by name, or not fit a socket
// address, gives no address at all. (That the address stays with the folder whatever happens to its path
// is shown by the radio device's tests.)
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/unix_socket.h"

namespace geolumen {
namespace {

TEST(UnixSocketTest, NamesThatWouldWalkOnOrNotFitHaveNoAddress) {
    const UnixFd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.Valid());
    // "/proc/self/fd/N/" before the name; a socket address holds 107 bytes and the terminator.
    const size_t prefix = 15 + std::to_string(folder.Get()).size();
    const struct {
        const char* legend;
        int folder;
        std::string name;
        int error;  // 0: an address
    } rows[] = {
        {"one step", folder.Get(), "sensor.sock", 0},
        {"the longest name that fits", folder.Get(), std::string(107 - prefix, 'n'), 0},
        {"one character more", folder.Get(), std::string(108 - prefix, 'n'), ENAMETOOLONG},
        {"a name with a folder in it", folder.Get(), "a/sensor.sock", EINVAL},
        {"the folder itself", folder.Get(), ".", EINVAL},
        {"its parent", folder.Get(), "..", EINVAL},
        {"no name", folder.Get(), "", EINVAL},
        {"no folder", -1, "sensor.sock", EINVAL},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.legend);
        errno = 0;
        const UnixSocketAddress address(row.folder, row.name);
        const int error = address.Valid() ? 0 : errno;
        EXPECT_EQ(error, row.error);
    }
}

}  // namespace
}  // namespace geolumen
