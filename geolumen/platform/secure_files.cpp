#include "platform/secure_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

namespace geolumen {
namespace {

// How long a look at an existing socket may wait for its host to take the connection.
constexpr std::chrono::seconds kLiveSocketProbeBound{1};

// A temporary name taken by someone else is tried again under a new one, a few times: in a folder of
// ours nobody else creates names, so more than one retry means something is wrong.
constexpr int kTemporaryNameAttempts = 8;

[[nodiscard]] CheckedFolder Refused(const std::filesystem::path& path, const FolderRules& rules, int error,
                                    const std::string& reason) {
    CheckedFolder folder;
    folder.path = path;
    folder.error = error;
    folder.text = std::string(rules.what) + " " + path.string() + " " + reason;
    return folder;
}

[[nodiscard]] CheckedFolder Failed(const std::filesystem::path& path, const FolderRules& rules, int error,
                                   const char* doing) {
    return Refused(path, rules, -error, doing + std::string(std::strerror(error)));
}

[[nodiscard]] bool OneStep(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// As many links as the system itself follows in one path before it gives up.
constexpr int kMaxLinksFollowed = 40;

[[nodiscard]] bool TrustedOwner(uid_t owner, const FolderRules& rules) {
    return owner == 0 || owner == ::geteuid() || (rules.serviceUser && owner == *rules.serviceUser);
}

// Opens one name in a folder as it is: a link is opened itself and never followed, and nothing is
// entered or read, so what the descriptor stands for is known (fstat) before it is used for anything.
[[nodiscard]] UnixFd OpenAsItIs(int parent, const std::string& name) {
    return UnixFd(::openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// Gives a folder we have just created its exact mode (the umask took bits away, or not) and its group.
// The descriptor may be O_PATH: the group goes through it, the mode through its /proc link, which leads
// to the same folder and needs no permission but ownership.
[[nodiscard]] int SetCreatedMode(int fd, const FolderRules& rules) {
    if (rules.group && ::fchownat(fd, "", static_cast<uid_t>(-1), *rules.group, AT_EMPTY_PATH) != 0)
        return -errno;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::chmod(self.c_str(), rules.mode) == 0 ? 0 : -errno;
}

// The checks every folder passes: a folder, ours (or root's where trusted), writable by nobody else.
// The descriptor that passed is opened for reading through itself, never again by name.
[[nodiscard]] CheckedFolder CheckLast(UnixFd fd, const std::filesystem::path& path,
                                      const FolderRules& rules) {
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return Failed(path, rules, errno, "cannot be read: ");
    if (S_ISLNK(st.st_mode)) return Refused(path, rules, -ELOOP, "is a symbolic link");
    if (!S_ISDIR(st.st_mode)) return Refused(path, rules, -ENOTDIR, "is not a folder");
    const uid_t self = ::geteuid();
    if (st.st_uid != self && !(rules.trustRoot && st.st_uid == 0) &&
        !(rules.serviceUser && st.st_uid == *rules.serviceUser)) {
        return Refused(path, rules, -EPERM, "is owned by uid " + std::to_string(st.st_uid));
    }
    if ((st.st_mode & S_IWOTH) != 0) return Refused(path, rules, -EPERM, "is writable by others");
    if ((st.st_mode & S_IWGRP) != 0) return Refused(path, rules, -EPERM, "is writable by its group");
    CheckedFolder folder;
    folder.fd = UnixFd(::openat(fd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.fd.Valid()) return Failed(path, rules, errno, "cannot be opened: ");
    folder.path = path;
    return folder;
}

// Why nothing below the folder `st` (reached as `reached`) is to be trusted: another user could rename
// what is in it, or replace it. Empty when it is closed to others: ours or root's, and written by nobody
// else unless it is root's sticky folder like /tmp, where the others cannot move what is not theirs (and
// what is theirs is refused at the next step). Another user's sticky folder is theirs to rearrange.
[[nodiscard]] std::string PassRefusal(const struct stat& st, const std::filesystem::path& reached,
                                      const FolderRules& rules) {
    const std::string in = "lies in " + (reached.empty() ? std::string(".") : reached.string());
    if (!TrustedOwner(st.st_uid, rules)) return in + ", a folder of uid " + std::to_string(st.st_uid);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return {};
    if (st.st_uid == 0 && (st.st_mode & S_ISVTX) != 0) return {};
    return in + ((st.st_mode & S_IWOTH) != 0 ? ", which others may write" : ", which its group may write");
}

// One name in a checked folder, opened as it is, made first when it is missing and the rules say so.
struct Step {
    UnixFd fd;
    struct stat st {};
    CheckedFolder refusal;  // set (not valid) when the step failed
    [[nodiscard]] bool Ok() const { return refusal.error == 0; }
};

[[nodiscard]] Step OpenStep(int parent, const std::string& name, const std::filesystem::path& path,
                            const FolderRules& rules) {
    Step step;
    bool created = false;
    step.fd = OpenAsItIs(parent, name);
    if (!step.fd.Valid() && errno == ENOENT && rules.create) {
        if (::mkdirat(parent, name.c_str(), rules.mode) == 0) {
            created = true;
        } else if (errno != EEXIST) {
            step.refusal = Failed(path, rules, errno, "cannot be created: ");
            return step;
        }
        // Made now, or by someone else in between: either way what is there is opened and checked.
        step.fd = OpenAsItIs(parent, name);
    }
    if (!step.fd.Valid()) {
        step.refusal = errno == ENOENT ? Refused(path, rules, -ENOENT, "does not exist")
                                       : Failed(path, rules, errno, "cannot be reached: ");
        return step;
    }
    if (::fstat(step.fd.Get(), &step.st) != 0) {
        step.refusal = Failed(path, rules, errno, "cannot be reached: ");
        return step;
    }
    if (created) {
        // What we made a moment ago: a folder of ours with no more than the bits we asked for (and the
        // set-group-id bit a parent passes on). Anything else means the name was swapped, in a folder we
        // took for closed to others.
        if (!S_ISDIR(step.st.st_mode) || step.st.st_uid != ::geteuid() ||
            (step.st.st_mode & 07777 & ~(rules.mode | S_ISGID)) != 0) {
            step.refusal = Refused(path, rules, -EPERM, "was replaced as it was made");
            return step;
        }
        if (const int r = SetCreatedMode(step.fd.Get(), rules); r != 0) {
            step.refusal =
                Refused(path, rules, r, std::string("cannot be given its mode: ") + std::strerror(-r));
        }
    }
    return step;
}

// The steps of a path (or a link's target), in order: empty and "." steps name nothing.
void PutSteps(const std::filesystem::path& path, std::deque<std::string>* steps) {
    std::vector<std::string> found;
    for (const auto& step : path.relative_path()) {
        if (!step.empty() && step != ".") found.push_back(step.string());
    }
    steps->insert(steps->begin(), found.begin(), found.end());
}

[[nodiscard]] UnixFd OpenStart(const std::filesystem::path& path) {
    return UnixFd(::open(path.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The text of a link's target, read through the descriptor of the link that was checked.
[[nodiscard]] int ReadLink(int link, std::string* target) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlinkat(link, "", buffer, sizeof buffer);
    if (n < 0) return -errno;
    if (static_cast<size_t>(n) >= sizeof buffer) return -ENAMETOOLONG;
    target->assign(buffer, static_cast<size_t>(n));
    return 0;
}

}  // namespace

std::optional<uid_t> ServiceUserId() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwnam_r(kServiceUserName, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return std::nullopt;
    }
    return found->pw_uid;
}

CheckedFolder OpenCheckedFolder(const std::filesystem::path& path, const FolderRules& rules) {
    if (path.empty()) return Refused(path, rules, -ENOENT, "is not set");
    std::deque<std::string> steps;
    PutSteps(path, &steps);
    UnixFd current = OpenStart(path);
    if (!current.Valid()) return Failed(path, rules, errno, "cannot be reached: ");
    // Only for the texts: where the walk stands.
    std::filesystem::path reached = path.root_path();
    int links = 0;
    // Each step is opened as it is in the folder before it, which was checked on its own descriptor: no
    // name is looked up twice, so a name swapped between two calls can only be refused.
    while (!steps.empty()) {
        struct stat st {};
        if (::fstat(current.Get(), &st) != 0) return Failed(path, rules, errno, "cannot be reached: ");
        if (const std::string refusal = PassRefusal(st, reached, rules); !refusal.empty()) {
            return Refused(path, rules, -EPERM, refusal);
        }
        const std::string name = std::move(steps.front());
        steps.pop_front();
        if (steps.empty()) {
            Step last = OpenStep(current.Get(), name, path, rules);
            if (!last.Ok()) return std::move(last.refusal);
            return CheckLast(std::move(last.fd), path, rules);
        }
        Step step = OpenStep(current.Get(), name, path, rules);
        if (!step.Ok()) return std::move(step.refusal);
        if (S_ISLNK(step.st.st_mode)) {
            // A parent may lie behind a link (a home folder often does), but only behind one of ours or
            // root's: another user's link could lead anywhere. Its target is walked like the rest.
            if (!TrustedOwner(step.st.st_uid, rules)) {
                return Refused(path, rules, -EPERM,
                               "lies behind a link of uid " + std::to_string(step.st.st_uid));
            }
            std::string target;
            if (++links > kMaxLinksFollowed)
                return Refused(path, rules, -ELOOP, "lies behind too many links");
            if (const int r = ReadLink(step.fd.Get(), &target); r != 0) {
                return Failed(path, rules, -r, "cannot be reached: ");
            }
            PutSteps(target, &steps);
            if (std::filesystem::path(target).is_absolute()) {
                current = OpenStart(target);
                if (!current.Valid()) return Failed(path, rules, errno, "cannot be reached: ");
                reached = "/";
            }
            continue;
        }
        if (!S_ISDIR(step.st.st_mode)) return Failed(path, rules, ENOTDIR, "cannot be reached: ");
        reached /= name;
        current = std::move(step.fd);
    }
    // The path names the folder the walk starts from ("/", ".").
    return CheckLast(std::move(current), path, rules);
}

CheckedFolder OpenCheckedSubfolder(const CheckedFolder& parent, std::string_view name,
                                   const FolderRules& rules) {
    const std::filesystem::path path = parent.path / name;
    if (!parent.Valid())
        return Refused(path, rules, parent.error ? parent.error : -EBADF, "is not reachable");
    if (!OneStep(name)) return Refused(path, rules, -EINVAL, "is not a single name");
    // A folder made inside one of ours takes its group, as the sockets in it do: the group given to the
    // top folder (the host's --socket-group) then reaches every socket below it.
    FolderRules inside = rules;
    struct stat st {};
    if (!inside.group && ::fstat(parent.fd.Get(), &st) == 0) inside.group = st.st_gid;
    Step step = OpenStep(parent.fd.Get(), std::string(name), path, inside);
    if (!step.Ok()) return std::move(step.refusal);
    return CheckLast(std::move(step.fd), path, inside);
}

CheckedFolder OpenCheckedFolderBelow(const std::filesystem::path& root, const std::filesystem::path& below,
                                     const FolderRules& rules) {
    CheckedFolder current = OpenCheckedFolder(root, rules);
    if (below.is_absolute()) return Refused(root / below, rules, -EINVAL, "is not inside " + root.string());
    for (const auto& step : below) {
        if (!current.Valid()) break;
        if (step.empty() || step == ".") continue;
        current = OpenCheckedSubfolder(current, step.string(), rules);
    }
    return current;
}

int ListFolderNames(const CheckedFolder& folder, std::size_t maxNames, std::vector<std::string>* names) {
    names->clear();
    if (!folder.Valid()) return -EBADF;
    // A reader of its own: the folder's descriptor keeps its offset for whoever else reads it.
    const int fd = ::openat(folder.fd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = -errno;
        ::close(fd);
        return error;
    }
    int error = 0;
    while (names->size() < maxNames) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names->emplace_back(name);
    }
    ::closedir(dir);
    return error == 0 ? 0 : -error;
}

int ReadFolderFile(const CheckedFolder& folder, std::string_view name, std::size_t maxBytes,
                   std::string* content) {
    content->clear();
    if (!folder.Valid()) return -EBADF;
    if (!OneStep(name)) return -EINVAL;
    // O_NONBLOCK: a fifo planted under the name must not hang the reader until the check below.
    UnixFd fd(::openat(folder.fd.Get(), std::string(name).c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid()) return errno == ELOOP ? -EINVAL : -errno;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return -errno;
    if (!S_ISREG(st.st_mode)) return -EINVAL;
    content->resize(maxBytes);
    size_t done = 0;
    while (done < maxBytes) {
        const ssize_t n = ::read(fd.Get(), content->data() + done, maxBytes - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = -errno;
            content->clear();
            return error;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    content->resize(done);
    return 0;
}

int ReplaceFolderFile(const CheckedFolder& folder, std::string_view name, std::string_view content) {
    if (!folder.Valid()) return -EBADF;
    if (!OneStep(name)) return -EINVAL;
    static std::atomic<unsigned> sequence{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    const int dir = folder.fd.Get();
    std::string temp;
    UnixFd fd;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && !fd.Valid(); ++attempt) {
        temp = "." + std::string(name) + ".tmp" + std::to_string(random() ^ ++sequence);
        fd = UnixFd(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.Valid() && errno != EEXIST) return -errno;
    }
    if (!fd.Valid()) return -EEXIST;
    auto fail = [&](int error) {
        fd.Reset();
        (void)::unlinkat(dir, temp.c_str(), 0);
        return error;
    };
    // Created 0600 less the umask: set it exactly, so a strict umask cannot leave the owner unable to read.
    if (::fchmod(fd.Get(), 0600) != 0) return fail(-errno);
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd.Get(), content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(-errno);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd.Get()) != 0) return fail(-errno);
    if (::renameat(dir, temp.c_str(), dir, std::string(name).c_str()) != 0) return fail(-errno);
    fd.Reset();
    // The rename itself reaches the disk with the folder.
    (void)::fsync(dir);
    return 0;
}

int ListenInFolder(const CheckedFolder& folder, std::string_view name, mode_t mode, int socketFlags,
                   int backlog, UnixFd* listener, std::string* why) {
    std::string ignored;
    std::string& text = why ? *why : ignored;
    const std::string entry(name);
    const std::string shown = (folder.path / entry).string();
    if (!folder.Valid()) return -EBADF;
    if (!OneStep(name)) {
        text = "socket " + shown + " is not a single name";
        return -EINVAL;
    }
    struct stat st {};
    if (::fstatat(folder.fd.Get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            text = "socket " + shown + " is not a socket";
            return -EEXIST;
        }
        if (st.st_uid != ::geteuid()) {
            text = "socket " + shown + " is owned by uid " + std::to_string(st.st_uid);
            return -EPERM;
        }
        // A live host accepts; a socket file left by a host that is gone refuses the connection. A host
        // that is stopped with its queue full takes none, so the look is bounded: it too is running.
        const UnixFd probe = ConnectInFolder(folder.fd.Get(), entry, kLiveSocketProbeBound);
        if (probe.Valid() || errno == ETIMEDOUT) {
            text = "socket " + shown + " is in use by a running host";
            return -EADDRINUSE;
        }
        if (const int r = RemoveFolderSocket(folder, name, ::geteuid()); r != 0) {
            text = "socket " + shown + " cannot be replaced: " + std::strerror(-r);
            return r;
        }
    } else if (errno != ENOENT) {
        const int error = -errno;
        text = "socket " + shown + " cannot be looked at: " + std::strerror(errno);
        return error;
    }
    const UnixSocketAddress address(folder.fd.Get(), entry);
    UnixFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | socketFlags, 0));
    if (!address.Valid() || !fd.Valid()) {
        const int error = -errno;
        text = "socket " + shown + " cannot be made: " + std::strerror(errno);
        return error;
    }
    if (::bind(fd.Get(), address.Get(), address.Size()) != 0) {
        const int error = -errno;
        text = "socket " + shown + " cannot be bound: " + std::strerror(errno);
        return error;
    }
    // No one else can enter the folder, so nothing can stand in for the socket before its group and mode
    // are set. The socket takes the folder's group: whoever may enter the folder is whom it is meant for.
    struct stat inFolder {};
    if (::fstat(folder.fd.Get(), &inFolder) != 0 ||
        ::fchownat(folder.fd.Get(), entry.c_str(), static_cast<uid_t>(-1), inFolder.st_gid,
                   AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fchmodat(folder.fd.Get(), entry.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::listen(fd.Get(), backlog) != 0) {
        const int error = -errno;
        text = "socket " + shown + " cannot be opened to clients: " + std::strerror(errno);
        (void)::unlinkat(folder.fd.Get(), entry.c_str(), 0);
        return error;
    }
    *listener = std::move(fd);
    return 0;
}

int RemoveFolderSocket(const CheckedFolder& folder, std::string_view name, std::optional<uid_t> owner) {
    if (!folder.Valid()) return -EBADF;
    if (!OneStep(name)) return -EINVAL;
    const std::string entry(name);
    struct stat st {};
    if (::fstatat(folder.fd.Get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? 0 : -errno;
    }
    if (!S_ISSOCK(st.st_mode)) return -EEXIST;
    if (owner && st.st_uid != *owner) return -EPERM;
    if (::unlinkat(folder.fd.Get(), entry.c_str(), 0) != 0 && errno != ENOENT) return -errno;
    return 0;
}

}  // namespace geolumen
