// The vehicle-tracker console's command pages: what their rows cannot say.
#include <QLabel>

#include "consoles/DvrnCommands.h"
#include "consoles/DvrnTables.h"
#include "consoles/ImeiAtFlow.h"
#include "consoles/TfDVRN.h"
#include "link/LogMemo.h"
#include "link/ReplyFormat.h"

namespace {

// The operation last started outlives the window, as the console unit's own state.
ImeiAtMode g_imeiMode = ImeiAtMode::None;

}  // namespace

void TfDVRN::MakeImeiFlow() {
    imeiFlow_ = new TImeiAtFlow(
        Timer1, Timer1->interval(),
        {PlainMessage(QStringLiteral("Input Length Rsq 15")), "IMEI SET OK", "IMEI READ OK"}, g_imeiMode,
        [this] { return EditText(this, kImeiEdit); }, this);
    imeiFlow_->SetAfterWrite([this] { NextImei(); });
}

void TfDVRN::Timer1Timer() { imeiFlow_->Tick(); }

void TfDVRN::NextImei() {
    if (!IsChecked(this, kAutoAddBox)) return;
    const QString text = EditText(this, kImeiEdit);
    if (const auto next = NextImeiText(text.toStdString())) {
        SetEditText(this, kImeiEdit, QString::fromStdString(*next));
    } else {
        ShowUserMessage(ConversionError(text));
    }
}

// The members the actions use are made in the constructor's body, before any click.
ButtonActions TfDVRN::Actions(TfDVRN* self) {
    return {
        {kSetImeiButton, [self] { (void)self->imeiFlow_->StartWrite(); }},
        {kReadImeiButton, [self] { self->imeiFlow_->StartRead(); }},
        {kClearTyreMemoButton, [self] { self->Memo1->Clear(); }},
        {kCallBackButton, NoAction},
    };
}

void TfDVRN::TaiYaDataInput() {
    Label16->setText(QString::fromUtf8(kTyreReceivedPrefix) + QString::fromStdString(HexDump(ReplyRecord)));
    const auto head = TaiYaHeadLine(ReplyRecord);
    if (!head) return;
    Memo1->AppendLine(*head);
    if (TaiYaCarriesStates(ReplyRecord)) {
        const ReplyBytes b(ReplyRecord);
        std::array<uint8_t, 6> states{};
        for (size_t i = 0; i < states.size(); ++i) states[i] = b.At(3 + static_cast<int>(i));
        ShowTaiYaInfo(b.At(2), states);
    }
}

void TfDVRN::ShowTaiYaInfo(int count, const std::array<uint8_t, 6>& states) {
    const std::string line = TyreStateLine(count, states);
    if (!line.empty()) Memo1->AppendLine(line);
}
