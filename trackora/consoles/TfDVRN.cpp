#include "consoles/TfDVRN.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <tuple>

#include "consoles/DvrnTables.h"
#include "link/LogMemo.h"
#include "link/OutputLog.h"
#include "link/PublicData.h"
#include "link/ReplyInputs.h"
#include "link/ReplyTable.h"
#include "platform/BorderIcons.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

TfDVRN* fDVRN = nullptr;

namespace {

// The tracker needs time to store one batch of parameters before it can take the next.
constexpr int kBatchPauseMs = 300;
// The IMEI steps of the Debug page repeat their AT line at this pace.
constexpr int kTimer1IntervalMs = 300;
const char* const kSection = "PARAMINFO";

void Hint(const char* text) {
    ShowUserMessage({QString::fromLatin1(text), QStringLiteral("Hit Windows"), MsgIcon::Warning});
}

}  // namespace

const ParamConsoleDecl& TfDVRN::Decl() {
    static const ParamConsoleDecl decl{
        .formName = "TfDVRN",
        .caption = "DVRN_Config_Windows",
        .setCaption = "SetParam",
        .queryCaption = "ReadParam",
        .pages = DvrnPages(),
        .scrollPages = false,  // a fixed border: the pages set the size
    };
    return decl;
}

TfDVRN::TfDVRN(QWidget* parent) : TParamConsole(Decl(), parent, Actions(this)) {
    SpeedButton1 = findChild<QPushButton*>(QStringLiteral("SpeedButton1"));
    SpeedButton2 = findChild<QPushButton*>(QStringLiteral("SpeedButton2"));
    std::tie(Label16, Memo1) = WidgetsAs<QLabel, LogMemo>(HookWidgetsOf(DvrnTyreMemo));
    // A fixed single border with only the system menu: the pages set the size.
    SetBorderIcons(this, BorderIcons::SystemMenu);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimer1IntervalMs);
    MakeImeiFlow();
    SubscribeReply(this, ReplyKind::TyrePressure, &TfDVRN::TaiYaDataInput);
    FormCreate();
}

void TfDVRN::FormCreate() { LoadParamConfigFromFile(); }

std::string TfDVRN::ParamInfoPath() { return ProgramFolder().Path() + kParamInfoFile; }

void TfDVRN::SaveParamConfigToFile() {
    TIniFile ini(ProgramFolder(), kParamInfoFile);
    SaveParamFields(this, ParamTables(), DvrnIniOrder(), kSection, ini);
    // The send goes on either way; the log says the fields were not kept, so they are not lost unseen.
    if (const IniSaveResult saved = ini.Save(); !saved)
        LogLine("参数文件保存失败: " + ini.FileName() + ": " + saved.error);
}

void TfDVRN::LoadParamConfigFromFile() {
    const TIniFile ini(ProgramFolder(), kParamInfoFile);
    // A file that could not be read says nothing about the fields: they keep their layout defaults.
    if (!ini.ReadWhole()) return;
    LoadParamFields(this, ParamTables(), DvrnIniOrder(), kSection, ini);
}

void TfDVRN::SetParam() {
    const int page = PageControl1->currentIndex();
    if (!IsParamPage(page)) {
        Hint("Please Cut To Param Page");
        return;
    }
    const ParamItemsResult items =
        ParamItems(this, DvrnPages()[static_cast<size_t>(page)].params, ParamMode::Set);
    if (items.refusal) {
        ShowUserMessage(*items.refusal);
        return;
    }
    const auto batches = CutIntoBatches(items.items);
    if (batches.empty()) return;
    for (const auto& batch : batches) {
        if (batch.size() > static_cast<size_t>(kMaxFramePayload)) {
            ShowUserMessage(TooLongMessage(batch.size()));
            return;
        }
    }
    SaveParamConfigToFile();
    std::vector<TrainFrame> frames;
    for (const auto& batch : batches) {
        frames.push_back({{static_cast<uint16_t>(kParamSetCmd), batch}, "SZCS" + Cp936ToUtf8(batch)});
    }
    // The frames after the first leave from the train's timer; the buttons wait until the last one is out
    // so a second click cannot interleave its frames with these.
    train_ = new TBatchTrain(std::move(frames), kBatchPauseMs);
    if (!train_->Done()) {
        SetButtonsEnabled(false);
        connect(train_, &TBatchTrain::finished, this, [this] { SetButtonsEnabled(true); });
    }
}

void TfDVRN::ReadParam() {
    const int page = PageControl1->currentIndex();
    if (!IsParamPage(page)) {
        Hint("Please Cut To Param Windows");
        return;
    }
    const std::string text =
        JoinItems(ParamItems(this, DvrnPages()[static_cast<size_t>(page)].params, ParamMode::Query).items);
    if (text.empty()) {
        Hint("Please Select Items");
        return;
    }
    if (text.size() > static_cast<size_t>(kMaxFramePayload)) {
        ShowUserMessage(TooLongMessage(text.size()));
        return;
    }
    LogLine("CXCS" + Cp936ToUtf8(text));
    SaveParamConfigToFile();
    (void)SendRequest({static_cast<uint16_t>(kParamQueryCmd), text});
}

void TfDVRN::SetButtonsEnabled(bool enabled) {
    SpeedButton1->setEnabled(enabled);
    SpeedButton2->setEnabled(enabled);
}
