#include "platform/DataFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>

namespace {

// Folders this program makes hold one user's settings and test records: nobody else reads them.
constexpr mode_t kPrivateMode = 0700;
// Group and others' write bits: a folder with either is one another user could plant files in.
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
// Temporaries whose names are taken (by a crashed earlier save, or by someone else) are skipped; this
// many tries is far beyond any real collision.
constexpr int kTemporaryTries = 64;
// As many links as the kernel itself follows in one path before it gives up with ELOOP, and no target
// longer than a path may be.
constexpr int kMaxLinks = 40;
constexpr off_t kMaxLinkTarget = 4096;

// The refusals, in the interface's language; the path goes before them.
constexpr char kIsLink[] = " 是符号链接";
constexpr char kNotFolder[] = " 不是文件夹";
constexpr char kNotPlainFile[] = "不是普通文件";
constexpr char kOtherUsers[] = " 属于其他用户";
constexpr char kOthersCanWrite[] = " 可被其他用户写入";
constexpr char kNotWritable[] = " 本用户不能写入";
constexpr char kInstalledCopy[] = " 是安装的程序所在的文件夹";
constexpr char kNoFolder[] = "没有存放程序文件的文件夹";
constexpr char kNeitherXdgNorHome[] = ", XDG_DATA_HOME 和 HOME 也都没有指明文件夹";

std::optional<DataFolder> g_override;

std::string Reason(int error) { return std::strerror(error != 0 ? error : EIO); }

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::deque<std::string> Steps(const std::string& path) {
    std::deque<std::string> steps;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start && path.compare(start, end - start, ".") != 0)
            steps.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return steps;
}

bool OneStep(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool TrustedOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

// Why a folder on the way to ours cannot be passed, or nothing: whoever can rename its entries can put
// anything in place of the folders below it. A sticky folder (such as /tmp) lets nobody but their owner
// rename them.
std::optional<std::string> WayRefusal(const std::string& shown, const struct stat& st) {
    if (!TrustedOwner(st.st_uid)) return shown + kOtherUsers;
    if ((st.st_mode & kOthersWrite) != 0 && (st.st_mode & S_ISVTX) == 0) return shown + kOthersCanWrite;
    return std::nullopt;
}

// Why a folder cannot hold our files, or nothing.
std::optional<std::string> HolderRefusal(const std::string& shown, const struct stat& st) {
    if (st.st_uid != ::geteuid()) return shown + kOtherUsers;
    if ((st.st_mode & kOthersWrite) != 0) return shown + kOthersCanWrite;
    return std::nullopt;
}

// Opens the folder `name` in `parent` without following a link, making it (0700, exactly) when missing
// and `create`. The descriptor, or -errno.
int OpenFolderIn(int parent, const std::string& name, int flags, bool create) {
    const int mode = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name.c_str(), flags | mode);
    if (fd >= 0 || errno != ENOENT || !create || name == "..") return fd >= 0 ? fd : -errno;
    const bool made = ::mkdirat(parent, name.c_str(), kPrivateMode) == 0;
    if (!made && errno != EEXIST) return -errno;
    fd = ::openat(parent, name.c_str(), O_RDONLY | mode);
    if (fd < 0) return -errno;
    // The umask may have taken the owner's own bits away.
    if (made && ::fchmod(fd, kPrivateMode) != 0) {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    return fd;
}

}  // namespace

DataFolder::~DataFolder() { Close(); }

DataFolder::DataFolder(DataFolder&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), error_(std::move(other.error_)), errno_(other.errno_) {
    other.fd_ = -1;
}

DataFolder& DataFolder::operator=(DataFolder&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
        errno_ = other.errno_;
    }
    return *this;
}

void DataFolder::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

DataFolder DataFolder::Refused(std::string why, int error) {
    DataFolder folder;
    folder.error_ = std::move(why);
    folder.errno_ = error != 0 ? error : EIO;
    return folder;
}

DataFolder DataFolder::Step(int parent, const std::string& name, const std::string& at, bool holder,
                            bool create, struct stat* link) {
    // The folders on the way need only be passed through; the one that holds our files is read and written.
    const int fd = OpenFolderIn(parent, name, holder ? O_RDONLY : O_PATH, create);
    if (fd == -ELOOP || fd == -ENOTDIR) {
        struct stat st {};
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            return Refused(at + kNotFolder, ENOTDIR);
        if (link != nullptr) *link = st;
        return Refused(at + kIsLink, ELOOP);
    }
    if (fd < 0) return Refused(at + ": " + Reason(-fd), -fd);
    DataFolder opened(fd, at + "/");
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Refused(at + ": " + Reason(errno), errno);
    if (auto why = holder ? HolderRefusal(at, st) : WayRefusal(at, st)) return Refused(*why);
    return opened;
}

DataFolder DataFolder::Open(const std::string& path, bool create) {
    if (path.empty() || path.front() != '/') return Refused(kNoFolder, ENOENT);
    std::deque<std::string> steps = Steps(path);
    const auto root = [] { return DataFolder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), "/"); };
    DataFolder current = root();
    if (!current.Valid()) return Refused("/: " + Reason(errno), errno);
    std::string shown;  // the path walked so far, without a trailing '/'
    struct stat st {};
    if (::fstat(current.fd_, &st) != 0) return Refused("/: " + Reason(errno), errno);
    if (auto why = steps.empty() ? HolderRefusal("/", st) : WayRefusal("/", st)) return Refused(*why);
    int links = 0;
    while (!steps.empty()) {
        const std::string name = steps.front();
        steps.pop_front();
        const bool last = steps.empty();
        const std::string at = shown + "/" + name;
        struct stat link {};
        DataFolder next = Step(current.fd_, name, at, last, create, &link);
        // Only root or this user can replace a link of theirs in a folder that passed; its target is then
        // walked the same way, from "/" or from the link's own folder.
        if (!next.Valid() && S_ISLNK(link.st_mode) && !last && TrustedOwner(link.st_uid) &&
            ++links <= kMaxLinks && link.st_size <= kMaxLinkTarget) {
            std::string target(static_cast<size_t>(link.st_size) + 1, '\0');
            const ssize_t n = ::readlinkat(current.fd_, name.c_str(), target.data(), target.size());
            if (n <= 0 || static_cast<size_t>(n) >= target.size()) return next;
            target.resize(static_cast<size_t>(n));
            const std::deque<std::string> more = Steps(target);
            steps.insert(steps.begin(), more.begin(), more.end());
            if (target.front() == '/') {
                current = root();
                shown.clear();
                if (!current.Valid()) return Refused("/: " + Reason(errno), errno);
            }
            continue;
        }
        if (!next.Valid()) return next;
        current = std::move(next);
        shown = at;
    }
    return current;
}

DataFolder DataFolder::Sub(const std::string& name, bool create) const {
    if (!Valid()) return Refused(error_, errno_);
    if (!OneStep(name)) return Refused(path_ + name + kNotFolder, EINVAL);
    return Step(fd_, name, path_ + name, true, create, nullptr);
}

DataFolder DataFolder::FolderOf(const std::string& relative, bool create) const {
    std::deque<std::string> steps = Steps(relative);
    if (!steps.empty()) steps.pop_back();
    DataFolder folder = Duplicate();
    for (const std::string& step : steps) {
        if (!folder.Valid()) break;
        folder = folder.Sub(step, create);
    }
    return folder;
}

DataFolder DataFolder::Duplicate() const {
    if (!Valid()) return Refused(error_, errno_);
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return Refused(path_ + ": " + Reason(errno), errno);
    return DataFolder(fd, path_);
}

std::string LastStep(const std::string& relative) {
    const std::deque<std::string> steps = Steps(relative);
    return steps.empty() ? std::string() : steps.back();
}

std::string ReadFolderFile(const DataFolder& folder, const std::string& name, size_t maxBytes,
                           std::string& bytes) {
    bytes.clear();
    if (!folder.Valid()) return folder.Error();
    // O_NONBLOCK: a fifo planted under the name must not hang the reader before the check below.
    const int fd =
        ::openat(folder.Fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // No file there: nothing to lose, and a save may make one.
    if (fd < 0 && errno == ENOENT) return {};
    if (fd < 0) return errno == ELOOP ? kNotPlainFile : Reason(errno);
    std::string error;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = Reason(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = kNotPlainFile;
    } else {
        bytes.resize(maxBytes);
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = Reason(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    if (!error.empty()) bytes.clear();
    return error;
}

namespace {

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string ReplaceFolderFile(const DataFolder& folder, const std::string& name, const std::string& bytes) {
    if (!folder.Valid()) return folder.Error();
    if (!OneStep(name)) return kNoFolder;
    const int dir = folder.Fd();
    static std::atomic<unsigned> serial{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryTries && fd < 0; ++attempt) {
        temporary = "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(serial++);
        // O_EXCL: a name that already exists, a planted link included, is never opened.
        fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return Reason(errno);
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // Renaming replaces a link at the name itself, never the file it points to.
    if (ok && ::renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlinkat(dir, temporary.c_str(), 0);
        return Reason(error);
    }
    // The rename reaches the disk with the folder.
    (void)::fsync(dir);
    return {};
}

DataFolder ChooseDataFolder(const std::string& exeDir, const char* xdgDataHome, const char* home) {
    const std::string exe = WithoutTrailingSlashes(exeDir);
    DataFolder beside = DataFolder::Open(exe, false);
    std::string besideRefusal = beside.Error();
    if (beside.Valid()) {
        // The marker lies outside the folder checked, in the prefix: were it planted there, the copy would
        // keep its files in the user's data folder, which is safe anyway.
        struct stat marker {};
        if (::fstatat(beside.Fd(), TRACKORA_INSTALLED_MARKER, &marker, 0) == 0)
            besideRefusal = exe + kInstalledCopy;
        else if (::faccessat(beside.Fd(), ".", W_OK | X_OK, AT_EACCESS) != 0)
            besideRefusal = exe + kNotWritable;
        else
            return beside;
    }
    // The XDG rule: a relative XDG_DATA_HOME is ignored.
    std::string base;
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
        base = xdgDataHome;
    } else if (home != nullptr && home[0] == '/') {
        base = WithoutTrailingSlashes(home) + "/.local/share";
    } else {
        return DataFolder::Refused(std::string(kNoFolder) + ": " + besideRefusal + kNeitherXdgNorHome,
                                   ENOENT);
    }
    return DataFolder::Open(WithoutTrailingSlashes(base) + "/trackora", true);
}

const DataFolder& InitProgramFolder() {
    static const DataFolder choice = ChooseDataFolder(QCoreApplication::applicationDirPath().toStdString(),
                                                      std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    return choice;
}

const DataFolder& ProgramFolder() { return g_override ? *g_override : InitProgramFolder(); }

void SetProgramFolder(DataFolder folder) { g_override = std::move(folder); }

void SetProgramFolder(const std::string& path) {
    if (path.empty()) {
        g_override.reset();
        return;
    }
    g_override = DataFolder::Open(WithoutTrailingSlashes(path), true);
}
