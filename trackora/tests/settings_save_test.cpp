// The vehicle-tracker console's field file where the user keeps it: a save that fails says so in the
// output log, a file that could not be read whole is never overwritten, and keys of others survive.
// Another local user who holds a folder above the data folder and swaps the data folder for a link to
// another folder of the victim's, while the program runs, gets no save (the field file nor a table)
// written there: they land in the folder checked at start, or nowhere.
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <functional>
#include <memory>

#include "console_fixture.h"
#include "consoles/TfDVRN.h"
#include "platform/DataFolder.h"
#include "platform/Tables.h"
#include "support/OtherUser.h"

namespace {

constexpr size_t kMiB = 1 << 20;
const char* const kSaveFailed = "参数文件保存失败: ";

class SettingsSave : public ConsoleTest {
  protected:
    void TearDown() override {
        form.reset();
        ConsoleTest::TearDown();
    }
    // A folder of its own for each row, as the program's folder.
    void NewFolder() {
        base = folder.path().toStdString() + "/row" + std::to_string(++rows) + "/";
        ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
        SetProgramFolder(base);
    }
    static void WriteFile(const std::string& path, const std::string& bytes) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path;
        ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }
    static std::string ReadFile(const std::string& path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }
    // Sets TeriSN as the user does: check, type, "SetParam".
    void SetTeriSN(const QString& value = QStringLiteral("777")) {
        Check(form.get(), "Check_TERISN");
        Type(form.get(), "Value_TERISN", value);
        Click(form.get(), "SpeedButton1");
    }
    std::vector<std::string> FailureLines() const {
        std::vector<std::string> lines;
        for (const auto& line : log)
            if (line.rfind(kSaveFailed, 0) == 0) lines.push_back(line);
        return lines;
    }

    std::unique_ptr<TfDVRN> form;
    std::string base;
    int rows = 0;
};

// A file of exactly `size` bytes: `head`, then comment lines.
std::string Padded(const std::string& head, size_t size) {
    std::string text = head;
    while (text.size() < size) {
        const size_t room = size - text.size();
        // A line of at most 200 bytes: ";", the filling, CR LF.
        text += room > 3 ? ";" + std::string(std::min<size_t>(room, 200) - 3, 'x') + "\r\n"
                         : std::string(room, ';');
    }
    return text;
}

TEST_F(SettingsSave, AFailedSaveLogsTheFileAndTheReasonOnce) {
    struct Row {
        const char* legend;
        std::function<void(const std::string& base)> setup;
        const char* reason;  // "": the save succeeds and logs nothing; "@" stands for the program's folder
        bool needsRoot = false;
    };
    const Row rows[] = {
        {"a folder of ours: saved", [](const std::string&) {}, ""},
        {"a file where Config goes", [](const std::string& b) { WriteFile(b + "Config", "x"); },
         "@Config 不是文件夹"},
        {"a Config folder others can write",
         [](const std::string& b) {
             ASSERT_EQ(::mkdir((b + "Config").c_str(), 0700), 0);
             ASSERT_EQ(::chmod((b + "Config").c_str(), 0777), 0);
         },
         "@Config 可被其他用户写入"},
        {"a Config folder that is a link",
         [](const std::string& b) { ASSERT_EQ(::symlink(b.c_str(), (b + "Config").c_str()), 0); },
         "@Config 是符号链接"},
        {"a Config folder of another user",
         [](const std::string& b) {
             ASSERT_EQ(::mkdir((b + "Config").c_str(), 0700), 0);
             ASSERT_EQ(::chown((b + "Config").c_str(), kOtherUid, kOtherGid), 0);
         },
         "@Config 属于其他用户", true},
        {"a folder where the file goes",
         [](const std::string& b) {
             ASSERT_EQ(::mkdir((b + "Config").c_str(), 0700), 0);
             ASSERT_EQ(::mkdir((b + "Config/ParamInfo.ini").c_str(), 0700), 0);
         },
         "未改写, 文件未能完整读出 (不是普通文件)"},
        {"a file over 1 MiB",
         [](const std::string& b) {
             ASSERT_EQ(::mkdir((b + "Config").c_str(), 0700), 0);
             WriteFile(b + "Config/ParamInfo.ini", Padded("[PARAMINFO]\r\n", kMiB + 1));
         },
         "未改写, 文件未能完整读出 (大于1 MiB)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legend);
        if (row.needsRoot && !RunningAsRoot()) continue;
        NewFolder();
        row.setup(base);
        form = std::make_unique<TfDVRN>();
        log.clear();
        port.lines.clear();
        SetTeriSN();
        // The send goes on whatever became of the file.
        ASSERT_EQ(Frames().size(), 1u);
        EXPECT_EQ(Frames()[0].payload, "#TERIID=777");
        std::string reason = row.reason;
        if (!reason.empty() && reason.front() == '@') reason = base + reason.substr(1);
        const std::string line = std::string(kSaveFailed) + base + "Config/ParamInfo.ini: " + reason;
        EXPECT_EQ(FailureLines(), *row.reason ? std::vector<std::string>{line} : std::vector<std::string>{});
        if (*row.reason) continue;
        form = std::make_unique<TfDVRN>();
        EXPECT_EQ(EditText(form.get(), "Value_TERISN"), "777") << "kept for the next start";
    }
}

TEST_F(SettingsSave, AFileReadInPartIsKeptAndKeysOfOthersSurvive) {
    const std::string ours =
        "[OTHER]\r\nKEEP=1\r\n[PARAMINFO]\r\nFOREIGN_KEY=x\r\nTERISN_EN=1\r\nTERISN_VALUE=5\r\n";
    struct Row {
        const char* legend;
        std::string file;
        const char* loaded;  // TeriSN after opening; nullptr: the layout's default
        bool kept;           // the file is left byte for byte
    };
    const Row rows[] = {
        {"a small file with keys of others", ours, "5", false},
        {"a file of exactly 1 MiB is read whole", Padded(ours, kMiB), "5", false},
        {"one byte more is not", Padded(ours, kMiB + 1), nullptr, true},
    };
    const QString sample = "123456789012345";  // the layout's sample terminal number
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legend);
        NewFolder();
        ASSERT_EQ(::mkdir((base + "Config").c_str(), 0700), 0);
        const std::string path = base + "Config/ParamInfo.ini";
        WriteFile(path, row.file);
        form = std::make_unique<TfDVRN>();
        EXPECT_EQ(EditText(form.get(), "Value_TERISN"), row.loaded ? QString(row.loaded) : sample);
        log.clear();
        SetTeriSN();
        const std::string after = ReadFile(path);
        if (row.kept) {
            EXPECT_TRUE(after == row.file) << "the file was rewritten: " << after.size() << " bytes";
            EXPECT_EQ(FailureLines().size(), 1u);
            continue;
        }
        EXPECT_TRUE(FailureLines().empty());
        for (const char* line :
             {"[OTHER]\r\nKEEP=1\r\n", "FOREIGN_KEY=x\r\n", "TERISN_VALUE=777\r\n", "FREQ_EN=0\r\n"})
            EXPECT_NE(after.find(line), std::string::npos) << line;
        // The comment lines of the padding are kept as well.
        EXPECT_EQ(std::count(after.begin(), after.end(), ';'),
                  std::count(row.file.begin(), row.file.end(), ';'));
    }
}

// The longest the other user may go on swapping: the saves take well under a second, and the child is
// killed as soon as they are done; its own alarm ends it should the test die first.
constexpr unsigned kAttackSeconds = 30;
constexpr int kSaves = 20;

const TableDecl kTable{"T", "t.db", "DELETE FROM \"T\"", {"A"}};

class DataFolderSwap : public SettingsSave {
  protected:
    void SetUp() override {
        SettingsSave::SetUp();
        if (!RunningAsRoot()) GTEST_SKIP() << "needs root to act as a second user";
        top = folder.path().toStdString();
        ASSERT_EQ(::chmod(top.c_str(), 0711), 0);  // the other user may pass through, not look
        // A folder of the victim's, ready for a save to land in, that the other user can only name.
        victim = top + "/victim";
        for (const std::string& path : {victim, victim + "/Config", victim + "/DB"})
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    }
    // Every entry below the victim's other folder.
    std::vector<std::string> VictimEntries() const {
        std::vector<std::string> entries;
        QDirIterator it(QString::fromStdString(victim),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        const QDir base(QString::fromStdString(victim));
        while (it.hasNext()) entries.push_back(base.relativeFilePath(it.next()).toStdString());
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    std::string top;
    std::string victim;
};

const std::vector<std::string> kUntouched = {"Config", "DB"};

// The other user owns the folder the data folder would go in from the start: the choice is refused with
// the reason, and once the other user has put a link in its place a save writes nothing anywhere.
TEST_F(DataFolderSwap, AFolderInAnotherUsersFolderIsRefusedAndTheirLinkNeverWrittenThrough) {
    const std::string theirs = top + "/theirs";
    ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
    ASSERT_EQ(::chown(theirs.c_str(), kOtherUid, kOtherGid), 0);
    const std::string data = theirs + "/trackora";
    const std::string aside = theirs + "/trackora.old";
    const std::string link = theirs + "/link";

    DataFolder choice = ChooseDataFolder(top + "/gone", theirs.c_str(), nullptr);
    EXPECT_EQ(choice.Error(), theirs + " 属于其他用户");
    SetProgramFolder(std::move(choice));
    form = std::make_unique<TfDVRN>();

    ASSERT_EQ(AsOtherUser([&] {
                  if (::symlink(victim.c_str(), link.c_str()) != 0) return 1;
                  if (::rename(data.c_str(), aside.c_str()) != 0 && errno != ENOENT) return 2;
                  return ::rename(link.c_str(), data.c_str()) == 0 ? 0 : 3;
              }),
              0);
    log.clear();
    SetTeriSN();
    EXPECT_EQ(FailureLines(), std::vector<std::string>{std::string(kSaveFailed) +
                                                       "Config/ParamInfo.ini: " + theirs + " 属于其他用户"});
    TTable table(kTable);
    EXPECT_EQ(table.Append({"x"}).toStdString(), theirs + " 属于其他用户");
    EXPECT_EQ(VictimEntries(), kUntouched);
}

// The folder above the data folder passes at start and falls into the other user's hands afterwards; the
// other user then swaps the data folder and a link to the victim's folder back and forth while the victim
// saves. Every save reaches the folder checked at start, whatever its name has become.
TEST_F(DataFolderSwap, AHeldFolderKeepsEverySaveWhileAnotherUserSwapsItForALink) {
    const std::string up = top + "/up";
    ASSERT_EQ(::mkdir(up.c_str(), 0755), 0);
    DataFolder choice = ChooseDataFolder(top + "/gone", up.c_str(), nullptr);
    ASSERT_TRUE(choice.Valid()) << choice.Error();
    SetProgramFolder(std::move(choice));
    form = std::make_unique<TfDVRN>();
    TTable table(kTable);

    ASSERT_EQ(::chown(up.c_str(), kOtherUid, kOtherGid), 0);
    const std::string data = up + "/trackora";
    const std::string link = up + "/link";
    OtherUserLoop swapper(
        [&](const std::function<void()>& ready) {
            if (::symlink(victim.c_str(), link.c_str()) != 0) return;
            bool told = false;
            for (;;) {
                if (::renameat2(AT_FDCWD, data.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0 &&
                    !told) {
                    ready();
                    told = true;
                }
            }
        },
        kAttackSeconds);
    ASSERT_TRUE(swapper.Ready()) << "the other user never swapped the folder";
    for (int i = 1; i <= kSaves; ++i) {
        SetTeriSN(QString::number(i));
        ASSERT_EQ(table.Append({std::to_string(i)}).toStdString(), "");
    }
    swapper.Stop();

    EXPECT_EQ(VictimEntries(), kUntouched) << "a save went through the other user's link";
    EXPECT_EQ(FailureLines(), std::vector<std::string>{});
    const DataFolder config = ProgramFolder().Sub("Config", false);
    std::string bytes;
    ASSERT_EQ(ReadFolderFile(config, "ParamInfo.ini", 1 << 20, bytes), "");
    EXPECT_NE(bytes.find("TERISN_VALUE=" + std::to_string(kSaves) + "\r\n"), std::string::npos);
    std::vector<TableRow> rows;
    ASSERT_EQ(table.Snapshot(rows).toStdString(), "");
    EXPECT_EQ(rows.size(), static_cast<size_t>(kSaves));
}

}  // namespace
