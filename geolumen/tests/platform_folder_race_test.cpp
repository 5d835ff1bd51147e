// Another local user who races root: a forked child of uid 64123 swaps two names of a folder it may
// rearrange (renameat2 RENAME_EXCHANGE) as fast as it can, while root sets up the host's folders or opens
// the radio's device below them again and again. Whichever name a step meets, nothing of root's may land
// in root's own folder and no connection may reach the other user's socket; each refusal says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "driver/queue.h"
#include "platform/device_interface_channel.h"
#include "platform/device_interface_server.h"
#include "platform/secure_files.h"
#include "radio/radio_device.h"
#include "support/folder_snapshot.h"
#include "support/other_user.h"
#include "support/swapping_user.h"
#include "support/trap_folders.h"

namespace geolumen {
namespace {

using testing::FolderLinkSwapper;
using testing::kNeverSwapped;
using testing::OtherUserProcess;
using testing::SnapshotFolder;

using FolderRaceTest = testing::TrapFoldersTest;

// Root's attempts per case, and the longest they may take: the old check-then-open lost this race a few
// times in a hundred, so thousands of tries find it; a walk that refuses up front needs a fraction.
constexpr int kAttempts = 10000;
constexpr auto kAttemptBound = std::chrono::seconds(4);
// Accepts are counted up to this in the other user's exit code.
constexpr int kMaxCountedAccepts = 100;

// Runs `attempt` until kAttempts or kAttemptBound; the refusal texts it gave, and how often it got through
// (an empty text).
struct Attempts {
    int through = 0;
    std::set<std::string> refusals;
};

[[nodiscard]] Attempts Repeat(const std::function<std::string()>& attempt) {
    Attempts result;
    const auto end = std::chrono::steady_clock::now() + kAttemptBound;
    for (int i = 0; i < kAttempts && std::chrono::steady_clock::now() < end; ++i) {
        if (std::string text = attempt(); text.empty()) {
            ++result.through;
        } else {
            result.refusals.insert(std::move(text));
        }
    }
    return result;
}

// What the host does in its folders at every start; the refusal text, empty when it got through.
struct HostSetup {
    const char* legend;
    std::function<std::string(const std::filesystem::path& below)> run;
};

// Where the other user swaps its folder for a link to root's folder.
struct SwapPlace {
    const char* legend;
    const char* folder;  // below the shared sticky folder: the one holding the two swapped names
    bool otherUsersFolder;
};

TEST_F(FolderRaceTest, HostFoldersBelowASwappedFolderNeverLandInRootsFolder) {
    GEOLUMEN_SKIP_UNLESS_ROOT();
    const HostSetup setups[] = {
        {"state folder, the device's folder and its properties",
         [](const std::filesystem::path& below) {
             const CheckedFolder state = OpenCheckedFolder(below / "state", StateFolderRules());
             if (!state.Valid()) return state.text;
             const CheckedFolder device = OpenCheckedSubfolder(state, "SIM0", StateFolderRules());
             if (!device.Valid()) return device.text;
             return ReplaceFolderFile(device, "properties", "SENSOR=1\n") == 0 ? std::string()
                                                                               : std::string("not written");
         }},
        {"run directory and the sensor socket",
         [](const std::filesystem::path& below) {
             const CheckedFolder run = OpenCheckedFolder(below / "run", HostRunDirRules());
             if (!run.Valid()) return run.text;
             UnixFd listener;
             std::string why;
             if (ListenInFolder(run, "sensor.sock", 0660, 0, 1, &listener, &why) != 0) return why;
             (void)RemoveFolderSocket(run, "sensor.sock");
             return std::string();
         }},
        {"the radio's device interface published",
         [](const std::filesystem::path& below) {
             DeviceInterfaceServer server(
                 {[](uint64_t, const ChannelRequest&) { return ChannelReply{}; }, nullptr});
             std::string why;
             return server.Publish(below / "run", kRadioDeviceInterface, &why) == 0 ? std::string() : why;
         }},
    };
    const SwapPlace places[] = {
        {"in a folder of the other user's", "x", true},
        {"in root's sticky folder itself", "", false},
    };
    int n = 0;
    for (const SwapPlace& place : places) {
        for (const HostSetup& setup : setups) {
            SCOPED_TRACE(std::string(place.legend) + ": " + setup.legend);
            // A fresh pair of names each time, so what one case left cannot decide the next.
            const std::string sub = "sub" + std::to_string(n), link = "link" + std::to_string(n++);
            const auto folder = Shared() / place.folder;
            FolderLinkSwapper other(folder, place.otherUsersFolder, sub, link, Victim());
            ASSERT_EQ(other.SetupResult(), 0);
            const auto victim = SnapshotFolder(Victim());

            const Attempts attempts = Repeat([&] { return setup.run(folder / sub); });
            EXPECT_EQ(other.Finish(), 0) << "the other user never swapped: the race did not run";
            EXPECT_EQ(attempts.through, 0)
                << "the host's folders were set up below a name another user swaps";
            EXPECT_EQ(SnapshotFolder(Victim()), victim)
                << "root's folder was written through the swapped link";
            // Every refusal names the other user's folder or link on the way.
            for (const std::string& text : attempts.refusals) {
                EXPECT_TRUE(text.find("a folder of uid 64123") != std::string::npos ||
                            text.find("a link of uid 64123") != std::string::npos)
                    << text;
            }
        }
    }
}

// Root's own interface, as a host of an older version left it: a listening socket that, once started,
// takes every connection and closes it, until the object goes.
class RootsInterface {
  public:
    explicit RootsInterface(const std::filesystem::path& entry) {
        std::filesystem::create_directories(entry.parent_path());
        listener_ = UnixFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        const UnixSocketAddress address(entry);
        EXPECT_EQ(::bind(listener_.Get(), address.Get(), address.Size()), 0);
        EXPECT_EQ(::listen(listener_.Get(), 64), 0);
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        stopRead_ = UnixFd(fds[0]);
        stopWrite_ = UnixFd(fds[1]);
    }
    // Apart from the constructor, so that the other user's process is forked before this thread runs.
    void Start() {
        thread_ = std::thread([this] {
            pollfd ready[2] = {{listener_.Get(), POLLIN, 0}, {stopRead_.Get(), POLLIN, 0}};
            while (::poll(ready, 2, -1) >= 0 && ready[1].revents == 0) {
                UnixFd(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            }
        });
    }
    ~RootsInterface() {
        stopWrite_.Reset();
        if (thread_.joinable()) thread_.join();
    }

  private:
    UnixFd listener_;
    UnixFd stopRead_;
    UnixFd stopWrite_;
    std::thread thread_;
};

TEST_F(FolderRaceTest, TheRadioDeviceNeverReachesTheOtherUsersSocket) {
    GEOLUMEN_SKIP_UNLESS_ROOT();
    // The other user's sticky folder, where root's run folder lies; beside it the other user's fake one.
    const auto theirs = Shared() / "y";
    const auto classDir = DeviceInterfaceClassDir("", kRadioDeviceInterface);
    int dir = -1, listener = -1, swaps = 0, accepts = 0;
    auto acceptAll = [&] {
        for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0; ::close(fd)) ++accepts;
    };
    // Made for the other user by root, so that root's run folder is in place before the swapping starts.
    ASSERT_EQ(::mkdir(theirs.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 01777), 0);
    ASSERT_EQ(::chown(theirs.c_str(), testing::kOtherUid, testing::kOtherGid), 0);
    RootsInterface roots(theirs / "run" / classDir / "0");
    OtherUserProcess other(
        [&] {
            std::error_code ec;
            std::filesystem::create_directories(theirs / "fake" / classDir, ec);
            listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            const UnixSocketAddress address(theirs / "fake" / classDir / "0");
            dir = ::open(theirs.c_str(), O_PATH | O_DIRECTORY);
            return !ec && dir >= 0 && ::bind(listener, address.Get(), address.Size()) == 0 &&
                           ::listen(listener, 64) == 0
                       ? 0
                       : 1;
        },
        [&] {
            acceptAll();
            if (accepts > 0) return std::min(accepts, kMaxCountedAccepts);
            return swaps > 0 ? 0 : kNeverSwapped;
        },
        [&] {
            testing::SwapNames(dir, "run", "fake", swaps);
            acceptAll();
        });
    ASSERT_EQ(other.SetupResult(), 0);
    roots.Start();
    ::setenv("GEOLUMEN_RUN_DIR", (theirs / "run").c_str(), 1);

    const Attempts attempts = Repeat([&] {
        RadioDevice device;
        if (device.OpenRadioDevice() == S_OK) return std::string();
        // What the radio tool prints for the same refusal.
        return OpenDeviceInterfaceClassFolder(theirs / "run", kRadioDeviceInterface).text;
    });
    ::unsetenv("GEOLUMEN_RUN_DIR");
    EXPECT_EQ(other.Finish(), 0) << "0: never a connection to the other user's socket; " << kNeverSwapped
                                 << ": the other user never swapped";
    EXPECT_EQ(attempts.through, 0) << "the radio device was opened below another user's folder";
    EXPECT_EQ(attempts.refusals,
              std::set<std::string>{"run directory " + (theirs / "run").string() + " lies in " +
                                    theirs.string() + ", a folder of uid 64123"});
}

}  // namespace
}  // namespace geolumen
