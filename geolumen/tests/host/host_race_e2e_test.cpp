// The programs against another local user (a forked child of uid 64123) who owns a sticky folder of its
// own, named by a variable or an option as where the host's folders go. Every run is refused with the
// reason, and nothing of root's is left in the other user's folder. (The same user swapping names while
// the host sets up its folders is raced in platform_folder_race_test.cpp, many times a second.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host_e2e_fixture.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/other_user.h"
#include "tests/support/trap_folders.h"

namespace geolumen::host {
namespace {

using geolumen::testing::AsOtherUser;
using geolumen::testing::SnapshotFolder;

// Every variable that says where the host's folders are; each case starts with all of them unset.
constexpr const char* kFolderVariables[] = {"GEOLUMEN_RUN_DIR", "XDG_RUNTIME_DIR", "GEOLUMEN_STATE_DIR",
                                            "STATE_DIRECTORY",  "XDG_STATE_HOME",  "HOME"};

class HostRace : public HostEndToEnd {
  protected:
    void SetUp() override {
        HostEndToEnd::SetUp();
        geolumen::testing::MakeTrapFolders(base_);
    }
    // Root's sticky folder like /tmp, where the other user makes its own.
    std::filesystem::path Shared() const { return base_ / "shared"; }
};

// "{y}" stands for the other user's sticky folder, "{base}" for the test's own.
[[nodiscard]] std::string Expand(std::string text, const std::filesystem::path& y,
                                 const std::filesystem::path& base) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{y}", y.string()},
                                     std::pair<std::string, std::string>{"{base}", base.string()}}) {
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    }
    return text;
}

struct HostileRun {
    const char* legend;
    const char* program;
    std::vector<std::pair<const char*, const char*>> env;  // values expanded
    std::vector<std::string> args;                         // expanded
    bool rootLeftAFolder;                                  // an older host of root's made {y}/geolumen before
    int exitCode;
    const char* message;  // expanded; in the program's output
};

TEST_F(HostRace, FoldersNamedIntoAnotherUsersStickyFolderAreRefused) {
    GEOLUMEN_SKIP_UNLESS_ROOT();
    const std::vector<std::string> ourState = {"--run-ms", "0", "--state-dir", "{base}/state"};
    const std::vector<std::string> ourRun = {"--run-ms", "0", "--run-dir", "{base}/run"};
    const char* runRefused = "run directory {y}/geolumen lies in {y}, a folder of uid 64123";
    const HostileRun runs[] = {
        {"host, XDG_RUNTIME_DIR",
         GEOLUMEN_HOST_PATH,
         {{"XDG_RUNTIME_DIR", "{y}"}},
         ourState,
         false,
         7,
         runRefused},
        {"host, XDG_RUNTIME_DIR with root's run folder already there",
         GEOLUMEN_HOST_PATH,
         {{"XDG_RUNTIME_DIR", "{y}"}},
         ourState,
         true,
         7,
         runRefused},
        {"host, XDG_RUNTIME_DIR deeper down",
         GEOLUMEN_HOST_PATH,
         {{"XDG_RUNTIME_DIR", "{y}/a/b"}},
         ourState,
         false,
         7,
         "run directory {y}/a/b/geolumen lies in {y}, a folder of uid 64123"},
        {"host, GEOLUMEN_RUN_DIR",
         GEOLUMEN_HOST_PATH,
         {{"GEOLUMEN_RUN_DIR", "{y}/run"}},
         ourState,
         false,
         7,
         "run directory {y}/run lies in {y}, a folder of uid 64123"},
        {"host, --run-dir",
         GEOLUMEN_HOST_PATH,
         {},
         {"--run-ms", "0", "--state-dir", "{base}/state", "--run-dir", "{y}/run"},
         false,
         7,
         "run directory {y}/run lies in {y}, a folder of uid 64123"},
        {"host, XDG_STATE_HOME",
         GEOLUMEN_HOST_PATH,
         {{"XDG_STATE_HOME", "{y}"}},
         ourRun,
         false,
         9,
         "state folder {y}/geolumen lies in {y}, a folder of uid 64123"},
        {"host, HOME",
         GEOLUMEN_HOST_PATH,
         {{"HOME", "{y}"}},
         ourRun,
         false,
         9,
         "state folder {y}/.local/state/geolumen lies in {y}, a folder of uid 64123"},
        {"host, STATE_DIRECTORY",
         GEOLUMEN_HOST_PATH,
         {{"STATE_DIRECTORY", "{y}/state"}},
         ourRun,
         false,
         9,
         "state folder {y}/state lies in {y}, a folder of uid 64123"},
        {"host, --state-dir",
         GEOLUMEN_HOST_PATH,
         {},
         {"--run-ms", "0", "--run-dir", "{base}/run", "--state-dir", "{y}/state"},
         false,
         9,
         "state folder {y}/state lies in {y}, a folder of uid 64123"},
        {"client, XDG_RUNTIME_DIR",
         GEOLUMEN_CLIENT_PATH,
         {{"XDG_RUNTIME_DIR", "{y}"}},
         {"--count", "1"},
         true,
         3,
         runRefused},
        {"radio get, XDG_RUNTIME_DIR",
         GEOLUMEN_RADIO_PATH,
         {{"XDG_RUNTIME_DIR", "{y}"}},
         {"get"},
         true,
         4,
         runRefused},
    };
    int n = 0;
    for (const HostileRun& run : runs) {
        SCOPED_TRACE(run.legend);
        const auto y = Shared() / ("y" + std::to_string(n++));
        ASSERT_EQ(AsOtherUser([&] {
                      return ::mkdir(y.c_str(), 01777) == 0 && ::chmod(y.c_str(), 01777) == 0 ? 0 : 1;
                  }),
                  0);
        if (run.rootLeftAFolder) {
            ASSERT_EQ(::mkdir((y / "geolumen").c_str(), 0750), 0);
        }
        const auto before = SnapshotFolder(y);

        // The case's own variables, every other one unset.
        std::vector<std::string> values(std::size(kFolderVariables));
        std::vector<std::pair<const char*, const char*>> env;
        for (size_t i = 0; i < std::size(kFolderVariables); ++i) {
            const char* value = nullptr;
            for (const auto& [name, given] : run.env) {
                if (std::string_view(name) == kFolderVariables[i])
                    value = (values[i] = Expand(given, y, base_)).c_str();
            }
            env.emplace_back(kFolderVariables[i], value);
        }
        const ScopedEnvironment scoped(env);
        std::vector<std::string> args;
        for (const std::string& arg : run.args) args.push_back(Expand(arg, y, base_));

        ChildProcess program(run.program, args);
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.Wait(kExitBound), run.exitCode) << Dump(program);
        EXPECT_NE(Dump(program).find(Expand(run.message, y, base_)), std::string::npos) << Dump(program);
        EXPECT_EQ(SnapshotFolder(y), before) << "something of root's was left in the other user's folder";
    }
}

}  // namespace
}  // namespace geolumen::host
