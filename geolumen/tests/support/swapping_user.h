#pragma once
// Another local user who races root: two names of a folder it may rearrange trade places with
// renameat2(RENAME_EXCHANGE) as fast as the other user's process can swap them, for as long as root acts.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "other_user.h"

namespace geolumen::testing {

// The other user's exit when not one swap took place: the race never ran, and the test proves nothing.
inline constexpr int kNeverSwapped = 101;

// One swap of the names `a` and `b` in the folder `dir`; counted when it took place (a name may be
// missing for a moment while root makes it).
inline void SwapNames(int dir, const char* a, const char* b, int& swaps) {
    if (::renameat2(dir, a, dir, b, RENAME_EXCHANGE) == 0) ++swaps;
}

// The other user keeps swapping `folder`/`sub`, a folder of theirs, with `folder`/`link`, their link to
// `target`, until Finish(). `folder` is made theirs first when `makeFolder` (else it is one they may write
// in, like /tmp). Finish() is 0 when they swapped, kNeverSwapped when they never could.
class FolderLinkSwapper {
  public:
    FolderLinkSwapper(const std::filesystem::path& folder, bool makeFolder, const std::string& sub,
                      const std::string& link, const std::filesystem::path& target)
        : other_(
              [&] {
                  if (makeFolder && ::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return 1;
                  dir_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                  return dir_ >= 0 && ::mkdirat(dir_, sub.c_str(), 0755) == 0 &&
                                 ::symlinkat(target.c_str(), dir_, link.c_str()) == 0
                             ? 0
                             : 1;
              },
              [this] { return swaps_ > 0 ? 0 : kNeverSwapped; },
              [this, sub, link] { SwapNames(dir_, sub.c_str(), link.c_str(), swaps_); }) {}

    [[nodiscard]] int SetupResult() { return other_.SetupResult(); }
    [[nodiscard]] int Finish() { return other_.Finish(); }

  private:
    // Set and counted in the other user's process only.
    int dir_ = -1;
    int swaps_ = 0;
    OtherUserProcess other_;
};

}  // namespace geolumen::testing
