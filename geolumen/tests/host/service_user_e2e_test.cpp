// The host as the installed service runs it: as a user of its own with no capability, its device given to
// that user's group (a pseudo-terminal stands for the module's /dev/cdc-wdmN, root:group 0660), its run and
// state folders made for it the way the service manager makes them (inside folders of root's), no memory
// that is writable and executable; and, as the unit asks for, in a user namespace where only root and the
// service's user and group are mapped. A member of the group reads a fix and the radio state; a user
// outside the group is kept out; and a client trusts the host's folder because the account that owns it is
// the service's.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/host_e2e_fixture.h"
#include "platform/secure_files.h"
#include "sim/sim_demo_fix.h"
#include "sim/sim_pty_module.h"
#include "tests/support/other_user.h"

namespace geolumen::host {
namespace {

using geolumen::testing::kOtherGid;
using geolumen::testing::kOtherUid;

// The service's user and group stand in for the account the sysusers entry makes; the member is another
// user of the machine who was put in the service's group.
constexpr uid_t kServiceUid = kOtherUid;
constexpr gid_t kServiceGid = kOtherGid;
constexpr uid_t kMemberUid = kOtherUid + 1;
// A child that could not take its identity ends with this code instead of running the program.
constexpr int kNoIdentity = 125;
// What the unit's MemoryDenyWriteExecute= asks of the kernel (Linux 6.3 and later; older kernels refuse
// the call and the host runs without it): no mapping may become writable and executable.
constexpr int kSetMemoryDenyWriteExecute = 65;  // PR_SET_MDWE
constexpr unsigned long kRefuseExecGain = 1;    // PR_MDWE_REFUSE_EXEC_GAIN

// Who a child process becomes between fork and exec; only system calls are made there.
struct Identity {
    uid_t uid;
    gid_t gid;
    gid_t groups[1];
    size_t groupCount;
    const char* passwd;     // a file that stands for /etc/passwd in a mount namespace of its own, or null
    bool denyWriteExecute;  // as the unit runs the host
};

int TakeIdentity(const void* context) {
    const auto& who = *static_cast<const Identity*>(context);
    if (who.passwd != nullptr) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(who.passwd, "/etc/passwd", nullptr, MS_BIND, nullptr) != 0)
            return kNoIdentity;
    }
    if (::setgroups(who.groupCount, who.groups) != 0) return kNoIdentity;
    if (::setresgid(who.gid, who.gid, who.gid) != 0 || ::setresuid(who.uid, who.uid, who.uid) != 0)
        return kNoIdentity;
    if (who.denyWriteExecute) (void)::prctl(kSetMemoryDenyWriteExecute, kRefuseExecGain, 0UL, 0UL, 0UL);
    return 0;
}

// A user namespace as the service manager makes one for a unit with private users: root and the service's
// user and group are mapped to themselves, everyone else to nobody. A process of its own holds it (a new
// program: a process that forked from the threaded test may not enter a user namespace); the host enters
// it with nsenter, which takes the service's user and group there.
class PrivateUsers {
  public:
    PrivateUsers() : holder_("/usr/bin/unshare", {"--user", "--", "sleep", "300"}) {
        const std::string proc = "/proc/" + std::to_string(holder_.Pid());
        const auto deadline = std::chrono::steady_clock::now() + kStartBound;
        while (holder_.Started() && Namespace(proc) == Namespace("/proc/self") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        const std::string uids =
            "0 0 1\n" + std::to_string(kServiceUid) + " " + std::to_string(kServiceUid) + " 1\n";
        const std::string gids =
            "0 0 1\n" + std::to_string(kServiceGid) + " " + std::to_string(kServiceGid) + " 1\n";
        if (Namespace(proc) != Namespace("/proc/self") && WriteOnce(proc + "/uid_map", uids) &&
            WriteOnce(proc + "/gid_map", gids))
            path_ = proc + "/ns/user";
    }

    // The namespace's path for nsenter; empty when it could not be made.
    [[nodiscard]] const std::string& Path() const { return path_; }

  private:
    static std::string Namespace(const std::string& proc) {
        std::error_code ec;
        return std::filesystem::read_symlink(proc + "/ns/user", ec).string();
    }
    // A map is taken in one write or not at all.
    static bool WriteOnce(const std::string& path, const std::string& text) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return ok;
    }

    ChildProcess holder_;
    std::string path_;
};

// "Name:\t<value>" of /proc/<pid>/status.
std::string StatusField(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(name + ":", 0) == 0) {
            std::istringstream fields(line.substr(name.size() + 1));
            std::string first;
            fields >> first;
            return first;
        }
    }
    return {};
}

// How many ranges of user ids the process's namespace maps: a namespace of its own maps two (root and the
// service's user); the machine's maps one.
size_t UserIdRanges(pid_t pid) {
    std::ifstream map("/proc/" + std::to_string(pid) + "/uid_map");
    size_t ranges = 0;
    for (std::string line; std::getline(map, line);) ++ranges;
    return ranges;
}

class ServiceUser : public HostEndToEnd {
  protected:
    void SetUp() override {
        HostEndToEnd::SetUp();
        ::chmod(base_.c_str(), 0755);
        // As the service manager makes them: folders of root's, and in them one of the service's own.
        for (const auto& [parent, mode] : {std::pair{"run", 0750}, std::pair{"lib", 0700}}) {
            const auto folder = base_ / parent / "cdc-wdm0";
            std::filesystem::create_directories(folder);
            ::chmod((base_ / parent).c_str(), 0755);
            ASSERT_EQ(::chown(folder.c_str(), kServiceUid, kServiceGid), 0);
            ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
        }
        ::setenv("GEOLUMEN_HOST_ANY_DEVICE", "1", 1);
        // The machine's accounts with the service's account, and without it, for the clients.
        std::ifstream real("/etc/passwd");
        std::string others;
        for (std::string line; std::getline(real, line);) {
            if (line.rfind(std::string(kServiceUserName) + ":", 0) != 0) others += line + "\n";
        }
        std::ofstream(base_ / "passwd-without") << others;
        std::ofstream(base_ / "passwd-with") << others << kServiceUserName << ":x:" << kServiceUid << ":"
                                             << kServiceGid << ":geolumen GNSS driver host:/var/lib/geolumen:"
                                             << "/usr/sbin/nologin\n";
        for (const char* name : {"passwd-without", "passwd-with"}) ::chmod((base_ / name).c_str(), 0644);
    }
    void TearDown() override {
        ::unsetenv("GEOLUMEN_HOST_ANY_DEVICE");
        HostEndToEnd::TearDown();
    }

    std::string ServiceRunDir() const { return (base_ / "run" / "cdc-wdm0").string(); }

    // A fresh module, its device given to the service's group as the udev rule does.
    void PlugModule() {
        module_.reset();
        module_ = std::make_unique<sim::SimPtyModule>(sim::DemoFix());
        const std::string slave = module_->Open();
        ASSERT_FALSE(slave.empty());
        ASSERT_EQ(::chown(slave.c_str(), 0, kServiceGid), 0);
        ASSERT_EQ(::chmod(slave.c_str(), 0660), 0);
        std::filesystem::remove(base_ / "cdc-wdm0");
        std::filesystem::create_symlink(slave, base_ / "cdc-wdm0");
    }

    // The host with the arguments the unit gives it, as the service's user; in the user namespace at
    // `privateUsers` when one is given. Either way no mapping may become writable and executable.
    std::unique_ptr<ChildProcess> StartServiceHost(const std::string& privateUsers) {
        static const Identity kService{kServiceUid, kServiceGid, {}, 0, nullptr, true};
        static const Identity kRootUntilEntered{0, 0, {}, 0, nullptr, true};
        std::vector<std::string> args = {"--usb",          (base_ / "cdc-wdm0").string(),
                                         "--run-dir",      ServiceRunDir(),
                                         "--state-dir",    (base_ / "lib" / "cdc-wdm0").string(),
                                         "--socket-group", std::to_string(kServiceGid)};
        std::string program = GEOLUMEN_HOST_PATH;
        if (!privateUsers.empty()) {
            args.insert(args.begin(), {"--user=" + privateUsers, "--setuid=" + std::to_string(kServiceUid),
                                       "--setgid=" + std::to_string(kServiceGid), "--", program});
            program = "/usr/bin/nsenter";
        }
        auto host = std::make_unique<ChildProcess>(program, args, TakeIdentity,
                                                   privateUsers.empty() ? &kService : &kRootUntilEntered);
        EXPECT_TRUE(host->Started());
        EXPECT_TRUE(host->WaitForLine("sensor clients: " + ServiceRunDir(), kStartBound)) << Dump(*host);
        return host;
    }

    std::unique_ptr<sim::SimPtyModule> module_;
};

TEST_F(ServiceUser, MembersOfTheServiceGroupReachAHostThatRunsWithoutRoot) {
    GEOLUMEN_SKIP_UNLESS_ROOT();
    PrivateUsers privateUsers;
    ASSERT_FALSE(privateUsers.Path().empty()) << "no user namespace of the service's own";
    const std::string withAccount = (base_ / "passwd-with").string();
    const std::string withoutAccount = (base_ / "passwd-without").string();

    struct HostRow {
        const char* legend;
        std::string privateUsers;  // the user namespace the host runs in; empty: the machine's
    } hosts[] = {
        {"the service's user", ""},
        {"the service's user among private users", privateUsers.Path()},
    };
    struct ClientRow {
        const char* legend;
        bool member;
        const char* passwd;
        int clientExit;  // 0: read a fix; 3: refused the folder or could not enter it
        int radioExit;   // 0: read the radio state; 4: no host reached
        const char* clientError;
    } clients[] = {
        {"a member of the group", true, withAccount.c_str(), 0, 0, ""},
        {"a user outside the group", false, withAccount.c_str(), 3, 4,
         "cannot be opened: Permission denied (the host lets in the members of group"},
        {"a member on a machine where no service account owns the folder", true, withoutAccount.c_str(), 3, 4,
         "is owned by uid 64123"},
    };
    for (const HostRow& hostRow : hosts) {
        SCOPED_TRACE(hostRow.legend);
        PlugModule();
        auto host = StartServiceHost(hostRow.privateUsers);
        ASSERT_TRUE(host->WaitForLine("device running", kStartBound)) << Dump(*host);
        EXPECT_EQ(StatusField(host->Pid(), "Uid"), std::to_string(kServiceUid));
        EXPECT_EQ(StatusField(host->Pid(), "CapEff"), "0000000000000000");
        EXPECT_EQ(UserIdRanges(host->Pid()), hostRow.privateUsers.empty() ? UserIdRanges(::getpid()) : 2u);
        // The folders the service manager made stay as they were: the group was already the right one.
        EXPECT_FALSE(host->WaitForLine("cannot reach its sockets", 0s)) << Dump(*host);
        EXPECT_FALSE(host->WaitForLine("cannot enter it", 0s)) << Dump(*host);

        for (const ClientRow& row : clients) {
            SCOPED_TRACE(row.legend);
            const Identity who{kMemberUid,           kMemberUid, {kServiceGid},
                               row.member ? 1u : 0u, row.passwd, false};
            const std::vector<std::string> where = {"--run-dir", ServiceRunDir()};
            auto args = where;
            args.insert(args.end(), {"--count", "1", "--seconds", "20"});
            ChildProcess client(GEOLUMEN_CLIENT_PATH, args, TakeIdentity, &who);
            EXPECT_EQ(client.Wait(kReportBound + kExitBound), row.clientExit) << Dump(client) << Dump(*host);
            if (row.clientExit == 0) {
                EXPECT_TRUE(client.WaitForLine("\"event\":\"DATA_UPDATED\"", kExitBound)) << Dump(client);
            } else {
                EXPECT_NE(client.Errors().find(row.clientError), std::string::npos) << client.Errors();
            }
            args = where;
            args.push_back("get");
            ChildProcess radio(GEOLUMEN_RADIO_PATH, args, TakeIdentity, &who);
            EXPECT_EQ(radio.Wait(kExitBound), row.radioExit) << Dump(radio);
        }
        host->Signal(SIGTERM);
        EXPECT_EQ(host->Wait(kExitBound), 0) << Dump(*host);
        EXPECT_TRUE(host->WaitForLine("library unloaded", kExitBound)) << Dump(*host);
    }
}

}  // namespace
}  // namespace geolumen::host
