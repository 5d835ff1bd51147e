#include "platform/IniFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>

namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// The section name of a "[NAME]" line, or nothing for any other line.
std::optional<std::string> SectionOf(const std::string& line) {
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
    return Trim(t.substr(1, t.size() - 2));
}

// The key of a "KEY=VALUE" line, or nothing (comments and blank lines have none).
std::optional<std::string> KeyOf(const std::string& line) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    const std::string t = Trim(line);
    if (t.empty() || t.front() == ';') return std::nullopt;
    return Trim(line.substr(0, eq));
}

// Profile files are a few kilobytes; anything far larger is not one of ours and is not read.
constexpr size_t kMaxProfileBytes = 1 << 20;
constexpr char kTooLarge[] = "大于1 MiB";
constexpr char kNotRewritten[] = "未改写, 文件未能完整读出";

}  // namespace

TIniFile::TIniFile(const DataFolder& folder, std::string name)
    : folder_(folder.Duplicate()), name_(std::move(name)), path_(folder.Path() + name_) {
    std::string bytes;
    const DataFolder holder = folder_.FolderOf(name_, false);
    if (holder.Valid()) {
        // One byte past the limit tells an oversized file from one of exactly the limit.
        readError_ = ReadFolderFile(holder, LastStep(name_), kMaxProfileBytes + 1, bytes);
        if (readError_.empty() && bytes.size() > kMaxProfileBytes) {
            readError_ = kTooLarge;
            bytes.clear();
        }
    } else if (holder.Errno() != ENOENT) {
        // A folder that is not there holds no file: nothing to lose, and a save may make it. One that is
        // refused may hold anything, and nothing of it is read.
        readError_ = holder.Error();
        folderRefused_ = true;
    }
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(std::move(line));
        start = end + 1;
    }
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    bool inSection = false;
    for (const auto& line : lines_) {
        if (auto s = SectionOf(line)) {
            inSection = SameName(*s, section);
            continue;
        }
        if (!inSection) continue;
        if (auto k = KeyOf(line); k && SameName(*k, key)) return Trim(line.substr(line.find('=') + 1));
    }
    return def;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // A line break inside a value would start a line of its own and could pose as another key.
    std::string flat = value;
    std::replace_if(
        flat.begin(), flat.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    const std::string entry = key + "=" + flat;
    bool inSection = false;
    std::optional<size_t> sectionEnd;  // where a new key of the section goes
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (auto s = SectionOf(lines_[i])) {
            if (inSection) break;
            inSection = SameName(*s, section);
            if (inSection) sectionEnd = i + 1;
            continue;
        }
        if (!inSection) continue;
        if (auto k = KeyOf(lines_[i]); k && SameName(*k, key)) {
            lines_[i] = entry;
            return;
        }
        if (!Trim(lines_[i]).empty()) sectionEnd = i + 1;
    }
    if (sectionEnd) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), entry);
        return;
    }
    lines_.push_back("[" + section + "]");
    lines_.push_back(entry);
}

IniSaveResult TIniFile::Save() const {
    if (folderRefused_) return {readError_};
    if (!readError_.empty()) return {std::string(kNotRewritten) + " (" + readError_ + ")"};
    std::string bytes;
    for (const auto& line : lines_) bytes += line + "\r\n";
    const DataFolder holder = folder_.FolderOf(name_, true);
    if (!holder.Valid()) return {holder.Error()};
    return {ReplaceFolderFile(holder, LastStep(name_), bytes)};
}
