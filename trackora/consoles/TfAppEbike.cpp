#include "consoles/TfAppEbike.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <tuple>

#include "consoles/ConsoleReplies.h"
#include "consoles/EbikeTables.h"
#include "link/OutputLog.h"
#include "link/ReplyInputs.h"
#include "link/ReplyTable.h"
#include "platform/BorderIcons.h"
#include "platform/Clock.h"

TfAppEbike* fAppEbike = nullptr;

namespace {

constexpr int kClientWidth = 573;
constexpr int kClientHeight = 350;
// Every poll and the IMEI line go out once a second: the terminals answer well within that.
constexpr int kTimerIntervalMs = 1000;
constexpr int kWheelPollCmd = 0x0332;
constexpr int kMonitorPollCmd = 0x035F;
const char* const kForm = "TfAppEbike";

// The write or read the operator last started, kept for the whole run as the console's own state.
ImeiAtMode gImeiMode = ImeiAtMode::None;

const ParamConsoleDecl& Decl() {
    static const ParamConsoleDecl decl{
        .formName = kForm,
        .caption = "电瓶车/摩托车终端-通用设置",
        .setCaption = "设置参数",
        .queryCaption = "参询参数",
        .pages = EbikePages(),
        .wrongPageText = "您当前未在参数页面，请切换到参数页面",
    };
    return decl;
}

}  // namespace

// The buttons the window works itself; the start of the calibration also sends its row's frame, after
// the memo is cleared. The members the actions use are made in the constructor's body, before any click.
ButtonActions TfAppEbike::Actions(TfAppEbike* self) {
    using namespace ebike;
    ButtonActions actions{
        {kStartCalibration,
         [self] {
             self->Memo1->clear();
             self->Memo1->appendPlainText(QString::fromUtf8("请求进行gSensor自校准......."));
         }},
        {kSerialPortTest, [] { ShowUserMessage(PlainMessage(QStringLiteral("//./"))); }},
        {kStartSpeedRead, [self] { self->Timer1->start(); }},
        {kStopSpeedRead, [self] { self->Timer1->stop(); }},
        {kStartMonitor, [self] { self->Timer3->start(); }},
        {kStopMonitor, [self] { self->Timer3->stop(); }},
        {kWriteImei, [self] { (void)self->imeiFlow_->StartWrite(); }},
        {kReadImei, [self] { self->imeiFlow_->StartRead(); }},
        {kSendAtLine, [self] { SendLineBytewise(EditBytes(self, kAtLineEdit)); }},
        {kShowPageIndex,
         [self] { ShowUserMessage(PlainMessage(QString::number(self->PageControl1->currentIndex()))); }},
    };
    for (const char* idle : {"TwoPointDistance", "AreaAlarmRun", "MosOff", "Blank1", "Blank2", "WakeUp"})
        actions.emplace(idle, NoAction);
    return actions;
}

TfAppEbike::TfAppEbike(QWidget* parent) : TParamConsole(Decl(), parent, Actions(this)) {
    SetBorderIcons(this, BorderIcons::SystemMenuAndMinimize);
    PageControl1->setCurrentIndex(0);
    SpeedButton1 = findChild<QPushButton*>(QStringLiteral("SpeedButton1"));
    SpeedButton2 = findChild<QPushButton*>(QStringLiteral("SpeedButton2"));
    SpeedButton3 = findChild<QPushButton*>(QStringLiteral("SpeedButton3"));
    SpeedButton4 = findChild<QPushButton*>(QStringLiteral("SpeedButton4"));
    std::tie(Memo1) = WidgetsAs<QPlainTextEdit>(HookWidgetsOf(EbikeCalibrationMemo));
    std::tie(LabelWheel, Shape1) = WidgetsAs<QLabel, QFrame>(HookWidgetsOf(EbikeWheelLevel));
    std::tie(LabelAcc, LabelAdc, LabelRf, LabelTime) =
        WidgetsAs<QLabel, QLabel, QLabel, QLabel>(HookWidgetsOf(EbikeMonitorLabels));
    SetShapeColor(Qt::white);
    FixSizeAtLeast(this, {kClientWidth, kClientHeight});

    Timer1 = new QTimer(this);
    Timer2 = new QTimer(this);
    Timer3 = new QTimer(this);
    int n = 0;
    for (QTimer* timer : {Timer1, Timer2, Timer3}) {
        timer->setObjectName(QStringLiteral("Timer%1").arg(++n));
        timer->setInterval(kTimerIntervalMs);
    }
    connect(Timer1, &QTimer::timeout, this, &TfAppEbike::Timer1Timer);
    connect(Timer3, &QTimer::timeout, this, &TfAppEbike::Timer3Timer);
    imeiFlow_ = new TImeiAtFlow(
        Timer2, kTimerIntervalMs,
        {PlainMessage(QString::fromUtf8("请输入正确的长度15位")), "终端IMEI设置成功", "终端IMEI读取成功："},
        gImeiMode, [this] { return EditText(this, ebike::kImeiEdit); }, this);

    SubscribeReply(this, ReplyKind::GSensorStudy, &TfAppEbike::gSensorStudyInfoInput);
    SubscribeReply(this, ReplyKind::WheelLevel, &TfAppEbike::IOTestAckDeal);
    SubscribeReply(this, ReplyKind::McuMonitor, &TfAppEbike::MoniDataInput);
}

TfAppEbike::~TfAppEbike() { FormClose(); }

void TfAppEbike::FormClose() {
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
}

void TfAppEbike::Timer1Timer() { (void)SendRequest({static_cast<uint16_t>(kWheelPollCmd), {}}); }

void TfAppEbike::Timer2Timer() { imeiFlow_->Tick(); }

void TfAppEbike::Timer3Timer() { (void)SendRequest({static_cast<uint16_t>(kMonitorPollCmd), {}}); }

void TfAppEbike::gSensorStudyInfoInput() {
    if (const auto line = GSensorStudyLine(ReplyRecord))
        Memo1->appendPlainText(QString::fromStdString(*line));
}

void TfAppEbike::IOTestAckDeal() {
    LabelWheel->setText(QString::fromStdString(WheelLevelText(ReplyRecord)));
    SetShapeColor(shapeColor_ == QColor(Qt::red) ? QColor(Qt::white) : QColor(Qt::red));
}

void TfAppEbike::MoniDataInput() {
    const EbikeMonitorTexts texts = EbikeMonitorLabels(ReplyRecord, CurrentDateTime());
    size_t i = 0;
    for (QLabel* label : {LabelAcc, LabelAdc, LabelRf, LabelTime})
        label->setText(QString::fromStdString(texts[i++]));
}

void TfAppEbike::SetShapeColor(const QColor& color) {
    shapeColor_ = color;
    QPalette palette = Shape1->palette();
    palette.setColor(QPalette::Window, color);
    Shape1->setPalette(palette);
}
