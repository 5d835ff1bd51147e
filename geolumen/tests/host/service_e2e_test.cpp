// The host as a service: every stop signal ends it cleanly with its sockets gone, the service manager
// hears that it is ready once its sockets take clients and that it stops, and the group given by
// --socket-group reaches the sensor and the radio while every other user is refused with a clear message.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "host/host_e2e_fixture.h"
#include "platform/unix_socket.h"

namespace geolumen::host {
namespace {

// A user and group that exist on no test machine; root acts as them through setpriv.
constexpr const char* kStranger = "64123";

std::vector<std::filesystem::path> SocketsUnder(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_socket()) found.push_back(it->path());
    }
    return found;
}

TEST_F(HostEndToEnd, EveryStopSignalEndsTheHostWithItsSocketsRemoved) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        auto host = StartHost();
        ASSERT_FALSE(SocketsUnder(RunDir()).empty()) << Dump(*host);
        host->Signal(signal);
        EXPECT_EQ(host->Wait(kExitBound), 0) << Dump(*host);
        EXPECT_TRUE(host->WaitForLine("library unloaded", kExitBound)) << Dump(*host);
        EXPECT_TRUE(SocketsUnder(RunDir()).empty());
    }
}

// The next datagram on `socket` within `bound`; empty when none came.
std::string NextDatagram(int socket, std::chrono::milliseconds bound) {
    pollfd wait{socket, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(bound.count())) != 1) return {};
    char buffer[4096];
    const ssize_t got = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

// Whether a connection to the socket `name` in `folder` goes through; through the folder's descriptor, as a
// path of the tests' folders may be longer than a socket address holds.
bool Connects(const std::filesystem::path& folder, const std::string& name) {
    UnixFd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return dir.Valid() &&
           ConnectUnixSocket("/proc/self/fd/" + std::to_string(dir.Get()) + "/" + name).Valid();
}

TEST_F(HostEndToEnd, TheServiceManagerHearsReadinessOnceTheSocketsTakeClients) {
    const auto managerSocket = base_ / "notify";
    struct Row {
        const char* legend;
        bool listening;  // false: the manager's socket is gone, as when the host outlives it
    } rows[] = {
        {"a manager that listens", true},
        {"a manager that is gone", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legend);
        std::filesystem::remove(managerSocket);
        UnixFd manager(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const UnixSocketAddress address(managerSocket);
        ASSERT_TRUE(manager.Valid() && address.Valid());
        ASSERT_EQ(::bind(manager.Get(), address.Get(), address.Size()), 0);
        if (!row.listening) manager.Reset();

        ::setenv("NOTIFY_SOCKET", managerSocket.c_str(), 1);
        ChildProcess host(GEOLUMEN_HOST_PATH,
                          {"--run-dir", RunDir(), "--state-dir", (base_ / "state").string()});
        ::unsetenv("NOTIFY_SOCKET");
        ASSERT_TRUE(host.Started());
        if (row.listening) {
            const std::string ready = NextDatagram(manager.Get(), kStartBound);
            ASSERT_NE(ready.find("READY=1"), std::string::npos) << ready << Dump(host);
            // At that moment a client finds the sensor and the radio's interface.
            EXPECT_TRUE(Connects(RunDir(), "sensor.sock")) << Dump(host);
            EXPECT_TRUE(Connects(RunDir() + "/interfaces/{4C2BC2BF-BA90-4BD2-AF0A-79FBD09CF1CB}", "0"))
                << Dump(host);
            EXPECT_NE(ready.find("STATUS=serving " + RunDir() + "/sensor.sock"), std::string::npos) << ready;
        }
        ASSERT_TRUE(host.WaitForLine("device running", kStartBound)) << Dump(host);
        host.Signal(SIGTERM);
        if (row.listening) {
            EXPECT_EQ(NextDatagram(manager.Get(), kExitBound), "STOPPING=1") << Dump(host);
        }
        EXPECT_EQ(host.Wait(kExitBound), 0) << Dump(host);
        EXPECT_TRUE(host.WaitForLine("library unloaded", 0s)) << Dump(host);
    }
}

TEST_F(HostEndToEnd, TheSocketGroupReachesTheSensorAndTheRadioNobodyElseDoes) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
    const group* users = ::getgrnam("users");
    if (users == nullptr) GTEST_SKIP() << "no group 'users' on this machine";
    const std::string gid = std::to_string(users->gr_gid);
    // The test's folder must be passable by the other user; the host's own folders decide the rest.
    std::filesystem::permissions(base_, std::filesystem::perms(0755));
    auto host = StartHost({"--idle", "--socket-group", "users"});
    // Every folder of the run directory and every socket in it belong to the group, with no more rights.
    std::vector<std::filesystem::path> entries = {RunDir()};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(RunDir()))
        entries.push_back(entry);
    for (const auto& entry : entries) {
        struct stat st {};
        ASSERT_EQ(::lstat(entry.c_str(), &st), 0) << entry;
        EXPECT_EQ(st.st_gid, users->gr_gid) << entry;
        EXPECT_EQ(st.st_mode & 07777, S_ISSOCK(st.st_mode) ? 0660u : 0750u) << entry;
    }

    struct Row {
        const char* legend;
        std::vector<std::string> groups;  // setpriv's group options
        int clientExit;                   // 0: read a fix; 3: could not reach the socket
        int radioExit;                    // 0: read the radio state; 4: no host reached
        const char* error;                // what both tools say when refused
    } rows[] = {
        {"a member of the socket group", {"--groups", gid}, 0, 0, ""},
        {"a user in no group of the host",
         {"--clear-groups"},
         3,
         4,
         "cannot be opened: Permission denied (the host lets in the members of group users)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legend);
        auto as = [&](const char* program, std::vector<std::string> args) {
            std::vector<std::string> full = {std::string("--reuid=") + kStranger,
                                             std::string("--regid=") + kStranger};
            full.insert(full.end(), row.groups.begin(), row.groups.end());
            full.push_back("--");
            full.push_back(program);
            full.insert(full.end(), {"--run-dir", RunDir()});
            full.insert(full.end(), args.begin(), args.end());
            return std::make_unique<ChildProcess>("/usr/bin/setpriv", full);
        };
        auto client = as(GEOLUMEN_CLIENT_PATH, {"--count", "1", "--seconds", "20"});
        EXPECT_EQ(client->Wait(kReportBound + kExitBound), row.clientExit) << Dump(*client) << Dump(*host);
        if (row.clientExit == 0) {
            EXPECT_TRUE(client->WaitForLine("\"event\":\"DATA_UPDATED\"", kExitBound)) << Dump(*client);
        } else {
            EXPECT_NE(client->Errors().find(row.error), std::string::npos) << client->Errors();
        }
        auto radio = as(GEOLUMEN_RADIO_PATH, {"get"});
        EXPECT_EQ(radio->Wait(kExitBound), row.radioExit) << Dump(*radio);
        if (row.radioExit != 0) {
            EXPECT_NE(radio->Errors().find(row.error), std::string::npos) << radio->Errors();
        }
    }
    host->Signal(SIGTERM);
    EXPECT_EQ(host->Wait(kExitBound), 0) << Dump(*host);
}

}  // namespace
}  // namespace geolumen::host
