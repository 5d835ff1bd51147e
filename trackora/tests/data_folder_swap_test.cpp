// Another local user who holds a folder above the victim's data folder swaps the data folder for a link
// to another folder of the victim's, while the program runs. The victim's saves (the vehicle console's
// field file and a table) land in the folder checked at start, or nowhere: never where the link leads.
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "consoles/TfDVRN.h"
#include "platform/DataFolder.h"
#include "platform/Tables.h"
#include "support/OtherUser.h"

namespace {

// The longest the other user may go on swapping: the saves take well under a second, and the child is
// killed as soon as they are done; its own alarm ends it should the test die first.
constexpr unsigned kAttackSeconds = 30;
constexpr int kSaves = 20;
const char* const kSaveFailed = "参数文件保存失败: ";

const TableDecl kTable{"T", "t.db", "DELETE FROM \"T\"", {"A"}};

class DataFolderSwap : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        if (!RunningAsRoot()) GTEST_SKIP() << "needs root to act as a second user";
        top = folder.path().toStdString();
        ASSERT_EQ(::chmod(top.c_str(), 0711), 0);  // the other user may pass through, not look
        // A folder of the victim's, ready for a save to land in, that the other user can only name.
        victim = top + "/victim";
        for (const std::string& path : {victim, victim + "/Config", victim + "/DB"})
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    }
    void TearDown() override {
        form.reset();
        ConsoleTest::TearDown();
    }
    // Every entry below the victim's other folder.
    std::vector<std::string> VictimEntries() const {
        std::vector<std::string> entries;
        QDirIterator it(QString::fromStdString(victim), QDir::AllEntries | QDir::Hidden | QDir::System |
                                                            QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        const QDir base(QString::fromStdString(victim));
        while (it.hasNext()) entries.push_back(base.relativeFilePath(it.next()).toStdString());
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    // Sets TeriSN to `value` as the user does (check, type, "SetParam"), which saves the fields.
    void SetTeriSN(int value) {
        Check(form.get(), "Check_TERISN");
        Type(form.get(), "Value_TERISN", QString::number(value));
        Click(form.get(), "SpeedButton1");
    }
    std::vector<std::string> FailureLines() const {
        std::vector<std::string> lines;
        for (const auto& line : log)
            if (line.rfind(kSaveFailed, 0) == 0) lines.push_back(line);
        return lines;
    }

    std::string top;
    std::string victim;
    std::unique_ptr<TfDVRN> form;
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
    SetTeriSN(777);
    EXPECT_EQ(FailureLines(), std::vector<std::string>{std::string(kSaveFailed) + "Config/ParamInfo.ini: " +
                                                       theirs + " 属于其他用户"});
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
                if (::renameat2(AT_FDCWD, data.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0 && !told) {
                    ready();
                    told = true;
                }
            }
        },
        kAttackSeconds);
    ASSERT_TRUE(swapper.Ready()) << "the other user never swapped the folder";
    for (int i = 1; i <= kSaves; ++i) {
        SetTeriSN(i);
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
