// Where the program keeps its own files (Config/ParamInfo.ini, the tables under DB/), and how they are
// reached there.
//
// The folder is chosen and opened once, at start: the executable's folder when it is a copy that is not
// installed (a build tree, a folder the user unpacked) and this user owns that folder alone; otherwise the
// user's data folder, $XDG_DATA_HOME/trackora, or ~/.local/share/trackora when XDG_DATA_HOME is unset or
// not absolute. An installed copy is told by the file the install step leaves in its prefix
// (TRACKORA_INSTALLED_MARKER, relative to the executable's folder), so a moved prefix is still one.
//
// Another local user may rename or replace any name they can write between two system calls, so a check
// holds only for the descriptor it was made on. The folder is walked once from "/", one step at a time
// without following a link, and every step is checked on its descriptor: each folder on the way must be
// root's or this user's, and one that others can write must be sticky (as /tmp is), so that nobody else can
// move what lies below it; the folder itself must be this user's and writable by nobody else. From then on
// every file of it is reached through the descriptor held here, never through the path again. Missing
// folders are made 0700. There is no fallback to a shared folder: a refused choice says why, and the
// program says so instead of starting.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <string>

class DataFolder {
  public:
    DataFolder() = default;
    ~DataFolder();
    DataFolder(DataFolder&& other) noexcept;
    DataFolder& operator=(DataFolder&& other) noexcept;
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // Opens the absolute `path` as described above; with `create`, missing folders along it are made 0700.
    // A link on the way is followed only when root or this user made it, in a folder that passed, and its
    // target is walked the same way; the last step is never a link.
    [[nodiscard]] static DataFolder Open(const std::string& path, bool create);
    // A folder that is not there, for `why`.
    [[nodiscard]] static DataFolder Refused(std::string why, int error = EACCES);

    [[nodiscard]] bool Valid() const { return fd_ >= 0; }
    [[nodiscard]] int Fd() const { return fd_; }
    // With a trailing '/'; the path it was reached by, for messages only.
    [[nodiscard]] const std::string& Path() const { return path_; }
    // Why the folder cannot be used (empty when Valid()), and its errno (ENOENT: it is not there).
    [[nodiscard]] const std::string& Error() const { return error_; }
    [[nodiscard]] int Errno() const { return errno_; }

    // The folder `name` (one step) in this one, checked as this one was; made 0700 when missing and `create`.
    [[nodiscard]] DataFolder Sub(const std::string& name, bool create) const;
    // The folder that holds the file `relative` ("Config/ParamInfo.ini": Config/), each step as Sub();
    // LastStep() names the file in it.
    [[nodiscard]] DataFolder FolderOf(const std::string& relative, bool create) const;
    // A second descriptor of the same folder, for an owner that may outlive this one.
    [[nodiscard]] DataFolder Duplicate() const;

  private:
    DataFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    // Opens and checks the folder `name` in `parent` (`at` in messages): as the folder that holds our files
    // when `holder`, else as one on the way to it. A link there is refused, never followed; `link`, when
    // given, gets its status, for a caller that may walk its target instead.
    static DataFolder Step(int parent, const std::string& name, const std::string& at, bool holder,
                           bool create, struct stat* link);
    void Close();

    int fd_ = -1;
    std::string path_;
    std::string error_;
    int errno_ = 0;
};

// The file's own name in a relative path ("Config/ParamInfo.ini": ParamInfo.ini).
[[nodiscard]] std::string LastStep(const std::string& relative);

// Reads the file `name` (one step) of `folder` into `bytes`, at most `maxBytes` of it; a file that is
// missing reads as empty. Anything but a regular file (a link included: it is not followed) is refused.
// Returns an empty text, or why not.
[[nodiscard]] std::string ReadFolderFile(const DataFolder& folder, const std::string& name, size_t maxBytes,
                                         std::string& bytes);

// Replaces the file `name` (one step) of `folder` with `bytes`: written to a new temporary beside it (never
// through a link) and renamed over it, so a failed write never leaves half a file. Returns an empty text,
// or the system's reason.
[[nodiscard]] std::string ReplaceFolderFile(const DataFolder& folder, const std::string& name,
                                            const std::string& bytes);

// The choice for an executable in `exeDir` and the environment's XDG_DATA_HOME and HOME (nullptr when
// unset), opened and held. Creates the data folder (and its parents) when it is the one chosen and missing.
[[nodiscard]] DataFolder ChooseDataFolder(const std::string& exeDir, const char* xdgDataHome,
                                          const char* home);

// Makes the choice for this process, once; later calls return the first outcome.
const DataFolder& InitProgramFolder();
// The folder of the program's own files (the choice above, made on first use unless a test has redirected
// it); not Valid() when no folder could be chosen.
const DataFolder& ProgramFolder();
// Redirects ProgramFolder() to `folder`, or to the folder at `path` opened as Open(path, true); an empty
// path goes back to the choice.
void SetProgramFolder(DataFolder folder);
void SetProgramFolder(const std::string& path);
