#include "consoles/DvrnTables.h"

#include <QLabel>
#include <QVBoxLayout>
#include <iterator>

#include "consoles/ConsoleSamples.h"
#include "link/LogMemo.h"

namespace {

// Plain buttons and lone controls of a command page go this many to a row, so the pages stay short.
constexpr int kPerRow = 4;
constexpr int kMemoMinHeight = 120;

const std::vector<std::string> kDisableEnable{"Disable", "Enable"};
// Sample values the fields start with before the user types the real ones.
const char* const kSampleTerminal = "123456789012345";

std::vector<std::string> MileageFactors() {
    std::vector<std::string> items;
    for (int tenths = 10; tenths <= 20; ++tenths) {
        items.push_back(std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "倍上报");
    }
    return items;
}

ValuePart WorkModePart() {
    ValuePart part =
        ComboPart({"默认工作模式", "定时开机上报", "短信休眠模式", "关闭振动模式", "定时飞行模式"}, -1);
    part.control.text = "默认工作模式";
    return part;
}

ConsolePage Param1() {
    return {
        .params = {
            .caption = "Param1",
            .fields = {Kept(Field("TERIID", "TeriSN", {EditPart(kSampleTerminal)}), "TERISN"),
                       Kept(Field("FREQ", "FREQ", {EditPart("30")}), "FREQ"),
                       Hidden(Named(Field("ACC_OFF_FREQ", "熄火上报间隔", {EditPart("60", true)}),
                                    "ACC_OFF_FREQ_HIDDEN")),
                       Kept(Field("PULSE", "HEART", {EditPart("180")}), "HEART"),
                       Kept(Field("SPEED", "SpeedWarn", {EditPart("0")}), "SPEED"),
                       Kept(Field("SERVIP", "ServerAddr", {EditPart("")}), "SERVERADDR"),
                       Kept(Field("SERVPORT", "ServerPort", {EditPart("")}), "SERVERPORT"),
                       Kept(Field("USER", "User", {EditPart("")}), "USER"),
                       Kept(Field("SOURCE_OFF_TYPE", "SourceOff", {ComboPart({"Speed<20", "Auto"}, 0)}),
                            "SOURCEOFF"),
                       Kept(Field("VIBCHK", "Vib Param", {EditPart("10"), EditPart("5")}, ":"), "VIBPARAM"),
                       Hidden(Field("ACCLOCK", "ACC设防使能", {ComboPart(kForbidAllow, 1, 0, true)})),
                       Field("ACC_EXFUN", "ACC Extern", {ComboPart({"NoFuntion", "AccPower"}, 0)}),
                       Kept(Field("SLEEPT", "SleepTime", {EditPart("3")}), "SLEEPTIME"),
                       Kept(Field("APN", "APN", {EditPart(kPublicApn)}), "APN"),
                       Kept(Field("USERPPP", "APN USER", {EditPart("")}), "APNUSER"),
                       Kept(Field("PWPPP", "APN PWASSWORD", {EditPart("")}), "APNPWASSWORD"),
                       Kept(Field("ANGLE_SEND", "CourseSend", {ComboPart(kDisableEnable, 1)}), "COURSESEND"),
                       Kept(Field("GPS_FINTER_EN", "GPS Finter", {ComboPart(kDisableEnable, 1)}),
                            "GPSFINTER"),
                       Kept(Field("BLIND_EN", "BlindSend", {ComboPart(kDisableEnable, 1)}), "BLINDSEND"),
                       Kept(Field("VIBL", "Vib Level", {ComboPart(NumberedItems("LEVEL", 1, 6), 0, 1)}),
                            "VIBLEVEL"),
                       Field("LOG_EN", "SysLog",
                             {ComboPart(kDisableEnable, 1), ComboPart(NumberedItems("", 1, 5, "Min"), 0, 1)},
                             ":"),
                       Field("EXP_ACC", "Power ACC", {ComboPart(kDisableEnable, 1), EditPart("132")}),
                       Kept(Field("BATT_TYPE", "Bettary", {ComboPart({"SmallBat", "BitBat"}, 0)}), "BETTARY"),
                       Kept(Field("SERV2_ADDR", "SecondIP", {EditPart("")}), "SECONDIP"),
                       Kept(Field("SERV2_PORT", "SecondPort", {EditPart("0")}), "SECONDPORT"),
                       Kept(Field("ACC_OFF_FREQ", "ACCOFF-FREQ", {EditPart("300")}), "ACC_OFF_FREQ"),
                       Kept(Field("IMEI", "IMEI", {EditPart(kSampleImei)}), "FIMIE"),
                       Kept(QueryKey("SOFTVERSION", "Version"), "VERSION"),
                       Kept(QueryKey("ICCID", "ICCID"), "ICCID")},
            .queryOrder = {"VERSION",      "TERISN",     "FREQ",       "ACC_OFF_FREQ_HIDDEN",
                           "HEART",        "SPEED",      "SERVERADDR", "SERVERPORT",
                           "USER",         "SOURCEOFF",  "VIBPARAM",   "ACCLOCK",
                           "ACC_EXFUN",    "SLEEPTIME",  "APN",        "APNUSER",
                           "APNPWASSWORD", "COURSESEND", "GPSFINTER",  "BLINDSEND",
                           "VIBLEVEL",     "ICCID",      "LOG_EN",     "EXP_ACC",
                           "BETTARY",      "SECONDIP",   "SECONDPORT", "ACC_OFF_FREQ",
                           "FIMIE"}}};
}

ConsolePage Param2() {
    return {
        .params = {
            .caption = "Param2",
            .fields = {Kept(Field("808SEL", "808 Select", {ComboPart({"2011", "2013"}, 0)}), "808SELECT"),
                       Kept(Field("VIB", "VIB SMS", {ComboPart(kDisableEnable, 0)}), "VIBSMS"),
                       Kept(Field("VIBCALL", "VIB CALL", {ComboPart(kDisableEnable, 0)}), "VIBCALL"),
                       Kept(Field("POF", "POWOFF Sms", {ComboPart(kDisableEnable, 0)}), "POWOFFSMS"),
                       Kept(Field("POFS", "PowOff Call", {ComboPart(kDisableEnable, 0)}), "POWOFFCALL"),
                       Kept(Field("SOS_SMS_EN", "SOS Sms", {ComboPart(kDisableEnable, 0)}), "SOSSMS"),
                       Kept(Field("SOS_CALL_EN", "SOS Call", {ComboPart(kDisableEnable, 0)}), "SOSCALL"),
                       Kept(Field("SOS_CODE2", "SOS Number1", {EditPart("")}), "SOSNUMBER1"),
                       Kept(Field("SOS_CODE3", "SOS Number2", {EditPart("")}), "SOSNUMBER2"),
                       Kept(Field("SKY_LINE_FLAG", "Run Mode",
                                  {ComboPart({"Normal Mode", "Skyline Mode"}, 0)}),
                            "RUNMODE"),
                       Kept(Field("PTL_SEL", "Ptl Select", {ComboPart({"LM", "808", "GT06"}, 0)}),
                            "PTLSELECT"),
                       Field("DET_AUTO_ACC", "ACC关联设防使能", {ComboPart(kForbidAllow, 1)}),
                       Kept(Field("SPDSMSEN", "Over Speed", {ComboPart(kDisableEnable, 0)}), "OVERSPEED"),
                       Field("VOICE_CTRL_EN", "声音控制使能", {ComboPart(kForbidAllow, 0)}),
                       Field("VOICE_DB_VALUE", "声音控制阀值", {EditPart("73")}),
                       Field("VOICE_DB_TIME", "声控检测时间", {EditPart("3")}),
                       Field("VOICE_REDO_DELAY", "声控冷却时间", {EditPart("1")}),
                       Field("WORK_MODE", "", {WorkModePart()}),
                       Kept(Field("IMEI", "IMEI", {EditPart(kSampleImei)}), "IMIE"),
                       Field("STOPT", "停车报警参数", {EditPart("0")}),
                       Field("DIS_COEFFI", "里程上报系数", {ComboPart(MileageFactors(), 0, 10)}),
                       Kept(Field("MTK_DISSLP", "MTK No Sleep", {ComboPart(kDisableEnable, 1)}),
                            "MTKNOSLEEP"),
                       Kept(Field("GPS_DISSLP", "GPS No Sleep", {ComboPart(kDisableEnable, 0)}),
                            "GPSNOSLEEP"),
                       Kept(Field("GMT_SET", "Time zone",
                                  {EastWestPart(0), Pad2Part(NumberedItems("", 0, 12, "", 2), 0),
                                   Pad2Part(NumberedItems("", 0, 59, "", 2), 0)}),
                            "TIMEZONE"),
                       QueryKey("DOOR_TEST", "车门检测参数")},
            .queryOrder = {
                "VIBSMS",        "VIBCALL",          "POWOFFSMS",  "POWOFFCALL",    "SOSSMS",
                "SOSCALL",       "SOSNUMBER1",       "SOSNUMBER2", "RUNMODE",       "PTLSELECT",
                "808SELECT",     "DET_AUTO_ACC",     "OVERSPEED",  "VOICE_CTRL_EN", "VOICE_DB_VALUE",
                "VOICE_DB_TIME", "VOICE_REDO_DELAY", "WORK_MODE",  "IMIE",          "TIMEZONE",
                "DOOR_TEST",     "DIS_COEFFI",       "STOPT",      "MTKNOSLEEP",    "GPSNOSLEEP"}}};
}

// Pages 2 and 3 list keys that can only be queried; their check boxes are hidden and never checked.
ConsolePage Param3() {
    return {.params = {.caption = "Param3",
                       .fields = {Hidden(QueryKey("ACC_SMS_EN", "ACC报警短信")),
                                  Hidden(QueryKey("ACC_CALL_EN", "ACC报警电话")),
                                  Hidden(QueryKey("DOOR_SMS_EN", "车门报警短信")),
                                  Hidden(QueryKey("DOOR_CALL_EN", "车门报警电话")),
                                  Hidden(QueryKey("CO_SMS_EN", "CO报警短信")),
                                  Hidden(QueryKey("CO_CALL_EN", "CO报警电话"))}}};
}

ConsolePage Person() {
    return {.params = {.caption = "Person",
                       .fields = {Hidden(Named(QueryKey("WORK_MODE", "设备工作模式"), "PERSON_WORK_MODE")),
                                  Hidden(QueryKey("LED_ENABLE", "指示灯显示")),
                                  Hidden(QueryKey("PW33_POS", "设备定位模式")),
                                  Hidden(QueryKey("SJP", "上报时间点设置")),
                                  Hidden(QueryKey("SJS", "上报时间段设置"))}}};
}

constexpr int kTyreCmd = 0x0383;
constexpr int kImeiChars = 15;
// The gun terminal's server address field: the text, zero-filled to at least this many bytes.
constexpr int kGunIpField = 30;

// Sample values the edits start with before the user types the real ones.
const char* const kSampleIp = "192.168.1.100";
const char* const kSampleApnNumber = "123456789012";

const char* const kDeviceCombo = "ComboBox7";
const char* const kGunImeiEdit = "Edit17";
const char* const kSentryChecks[] = {"CheckBox2", "CheckBox3", "CheckBox4",
                                     "CheckBox5", "CheckBox6", "CheckBox7"};
const char* const kSentryEdits[] = {"Edit22", "Edit23", "Edit24", "Edit25", "Edit26", "Edit27"};
// The sentry's own report counts only the posts of the first three slots.
constexpr int kSentryNearSlots = 3;

ControlDecl HEdit(const char* name, const char* label, const char* text = "") {
    return EditDecl(name, label, text, true);
}
ControlDecl HCombo(const char* name, const char* label, std::vector<std::string> items, int index = 0) {
    return ComboDecl(name, label, std::move(items), index, true);
}
CommandDecl HButton(const char* button, const char* caption, int code = -1,
                    std::vector<PayloadField> payload = {}, std::vector<std::string> beside = {}) {
    return Hidden(Button(button, caption, code, std::move(payload), std::move(beside)));
}

std::optional<UserMessage> GunDeviceType(const QWidget* form, const PayloadField& field, std::string& out) {
    out += static_cast<char>(ComboIndex(form, field.control) == 0 ? 1 : 2);
    return std::nullopt;
}

std::optional<UserMessage> SentryNearCount(const QWidget* form, const PayloadField&, std::string& out) {
    int n = 0;
    for (int i = 0; i < kSentryNearSlots; ++i) n += IsChecked(form, kSentryChecks[i]) ? 1 : 0;
    out += static_cast<char>(n);
    return std::nullopt;
}

// The checked slots in slot order, each as its 15 IMEI characters and a zero byte, after their count.
std::optional<UserMessage> SentrySlots(const QWidget* form, const PayloadField&, std::string& out) {
    std::string list;
    int n = 0;
    for (size_t i = 0; i < std::size(kSentryChecks); ++i) {
        if (!IsChecked(form, kSentryChecks[i])) continue;
        ++n;
        std::string imei = EditBytes(form, kSentryEdits[i]);
        imei.resize(kImeiChars, '\0');
        list += imei;
        list += '\0';
    }
    out += static_cast<char>(n);
    out += list;
    return std::nullopt;
}

ConsolePage CarPage() {
    return {.params = {.caption = "Car"},
            .controls = {HCombo("ComboBox12", "车胎数", NumberedItems("", 1, 22), 3),
                         HCombo("ComboBox13", "编号", NumberedItems("", 1, 22), 0)},
            .commands =
                {
                    HButton("SpeedButton24", "握手MCU", kTyreCmd, {ConstantField(1)}),
                    HButton("SpeedButton25", "读取状态", kTyreCmd, {ConstantField(2)}),
                    HButton("Button1", "请求配对", kTyreCmd, {ConstantField(5), IndexField("ComboBox12", 1)},
                            {"ComboBox12"}),
                    HButton("Button2", "配对编号", kTyreCmd,
                            {ConstantField(3), IndexField("ComboBox12", 1), IndexField("ComboBox13", 1)},
                            {"ComboBox13"}),
                    HButton("Button3", "配对确认", kTyreCmd, {ConstantField(4)}),
                    HButton("Button4", "退出操作", kTyreCmd, {ConstantField(15)}),
                    HButton(kClearTyreMemoButton, "清除数据"),
                },
            .perRow = kPerRow,
            .hook = DvrnTyreMemo,
            .refusesParams = true};
}

ConsolePage GunPage() {
    std::vector<ControlDecl> controls{
        HCombo(kDeviceCombo, "设备", {"枪支", "岗哨"}),
        HCombo("ComboBox8", "模式", {"待机模式", "测距模式"}),
        HEdit(kGunImeiEdit, "IMEI", kSampleImei),
        HEdit("Edit18", "IP", kSampleIp),
        HEdit("Edit19", "端口", "5001"),
        HEdit("Edit20", "距离", "10"),
        HCombo("ComboBox9", "GSM", {"正常模式", "GSM更新"}),
        HCombo("ComboBox10", "枪支报警", {"无报警", "离位报警", "低压报警"}),
        HEdit("Edit21", "电池", "3800"),
        HCombo("ComboBox11", "岗哨报警", {"无报警", "SOS报警", "离位报警"}),
    };
    for (size_t i = 0; i < std::size(kSentryChecks); ++i) {
        static const char* const kSamples[] = {"860000000000011", "860000000000012", "860000000000013",
                                               "860000000000014", "860000000000015", "860000000000016"};
        controls.push_back(CheckDecl(kSentryChecks[i], "", i < 4, true));
        controls.push_back(HEdit(kSentryEdits[i], "", kSamples[i]));
    }
    return {
        .params = {.caption = "Gun"},
        .controls = std::move(controls),
        .commands =
            {
                HButton(
                    "Button6", "设置终端参数", 0x0532,
                    {CustomField(GunDeviceType, kDeviceCombo), IndexField("ComboBox8"), ByteField("Edit20"),
                     IndexField("ComboBox9"), PaddedTextField(kGunImeiEdit, kImeiChars), BE16Field("Edit19"),
                     TextField("Edit18")}),
                HButton("Button7", "查询终端参数", 0x0533),
                HButton("Button8", "查询报警状态", 0x0534),
                HButton("Button9", "退出报警模式", 0x0535),
                // The alarm kind as three flags: leaving its place, then a spare, then low battery.
                HButton("Button10", "枪支MCU模拟", 0x0536,
                        {MappedIndexField("ComboBox10", {0, 1, 0}), MappedIndexField("ComboBox10", {0, 0, 0}),
                         MappedIndexField("ComboBox10", {0, 0, 1}), BE16Field("Edit21"),
                         IndexField(kDeviceCombo, 1), PaddedTextField(kGunImeiEdit, kImeiChars),
                         BE16Field("Edit19"), FilledTextField("Edit18", kGunIpField)}),
                HButton("Button11", "岗哨MCU模拟", 0x0538,
                        {IndexField("ComboBox11"), CustomField(SentryNearCount, ""), ConstantField(0),
                         ConstantField(1), ConstantField(1)}),
                HButton("Button12", "岗哨检测配置", 0x0537,
                        {CustomField(SentrySlots, ""), ByteField("Edit20")}),
            },
        .perRow = kPerRow,
        .refusesParams = true};
}

ConsolePage DebugPage() {
    return {
        .params = {.caption = "Debug"},
        .controls =
            {
                HEdit(kImeiEdit, "IMEI"),
                CheckDecl(kAutoAddBox, "AutoAdd", true, true),
                HEdit("Edit2", "经度"),
                HEdit("Edit3", ""),
                HEdit("Edit4", ""),
                HEdit("Edit5", ""),
                HEdit("Edit6", "纬度"),
                HEdit("Edit7", ""),
                HEdit("Edit8", ""),
                HEdit("Edit9", ""),
                HEdit("Edit10", "速度", "0"),
                HCombo("ComboBox1", "", {"禁止", "检测矢量合", "检测单轴"}),
                HEdit("Edit11", "阀值", "20"),
                HEdit("Edit12", "时间", "3"),
                HEdit("Edit13", "", kSampleApnNumber),
                HCombo("ComboBox2", "", kForbidAllow),
                HCombo("ComboBox3", "", kForbidAllow),
                HEdit("Edit14", "电压", "4000"),
                HCombo("ComboBox4", "", {"枪支在位", "枪支离位"}),
                HCombo("ComboBox5", "", {"电池不要报警", "电池需要报警"}),
                HEdit("Edit15", "电压", "3800"),
                HEdit("Edit16", "", "FA082651805AA578"),
                HCombo("ComboBox6", "", {"正常喂狗", "持续高输出", "持续低输出"}),
            },
        .commands =
            {
                HButton(kSetImeiButton, "SetIMEI", -1, {}, {kImeiEdit, kAutoAddBox}),
                HButton(kReadImeiButton, "ReadIMEI"),
                HButton("SpeedButton5", "断油断电", 0x0340),
                HButton("SpeedButton6", "供油供电", 0x0341),
                HButton(kCallBackButton, "监听回拨"),
                HButton("SpeedButton8", "读取重启记录", 0x030A),
                HButton("SpeedButton9", "清空重启记录", 0x030F),
                HButton("SpeedButton10", "查询盲区补传状态", 0x0330),
                HButton("SpeedButton11", "初始化盲区补传", 0x0331),
                // Longitude and latitude as degrees, minutes and two groups of the minutes' fraction.
                HButton("SpeedButton12", "GPS漂移测试", 0x0336,
                        {ByteField("Edit2"), ByteField("Edit3"), ByteField("Edit4"), ByteField("Edit5"),
                         ByteField("Edit6"), ByteField("Edit7"), ByteField("Edit8"), ByteField("Edit9"),
                         BE16Field("Edit10"), NowTime6Field()},
                        {"Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9", "Edit10"}),
                HButton("SpeedButton13", "设置碰撞参数", 0x0385,
                        {IndexField("ComboBox1"), ByteField("Edit11"), ByteField("Edit12"), ConstantField(0)},
                        {"ComboBox1", "Edit11", "Edit12"}),
                HButton("SpeedButton14", "查询碰撞参数 ", 0x0386),
                HButton("SpeedButton15", "APN Test", 0x0517, {TextField("Edit13")}, {"Edit13"}),
                HButton("SpeedButton16", "设置遥控器", 0x051A, {IndexField("ComboBox2")}, {"ComboBox2"}),
                HButton("SpeedButton17", "查询遥控器", 0x051B),
                HButton("SpeedButton18", "设置MAC使能", 0x051C, {IndexField("ComboBox3")}, {"ComboBox3"}),
                HButton("SpeedButton19", "查询MAC使能", 0x051D),
                OwnMessage(
                    HButton("SpeedButton20", "低压报警测试", 0x0374, {BE16Field("Edit14")}, {"Edit14"}),
                    PlainMessage(QString::fromUtf8("输入数据有非法字符"))),
                HButton(
                    "SpeedButton21", "枪支状态模拟", 0x0531,
                    {ConstantField(1), IndexField("ComboBox4"), IndexField("ComboBox5"), BE16Field("Edit15")},
                    {"ComboBox4", "ComboBox5", "Edit15"}),
                HButton("SpeedButton22", "二进制测试接口", 0x0319, {HexBytesField("Edit16")}, {"Edit16"}),
                HButton("SpeedButton23", "看门狗测试", 0x0382, {IndexField("ComboBox6", 1)}, {"ComboBox6"}),
            },
        .perRow = kPerRow,
        .refusesParams = true};
}

}  // namespace

HookWidgets DvrnTyreMemo(TParamConsole&, QWidget* page, QVBoxLayout* column) {
    auto* label = new QLabel(QString::fromUtf8(kTyreReceivedPrefix), page);
    label->setObjectName(QStringLiteral("Label16"));
    column->addWidget(label);
    auto* memo = new LogMemo(page);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setMinimumHeight(kMemoMinHeight);
    column->addWidget(memo, 1);  // the memo takes the room below the buttons
    if (!kShowHiddenControls) {
        label->setVisible(false);
        memo->setVisible(false);
    }
    return {label, memo};
}

const std::vector<ConsolePage>& DvrnPages() {
    static const std::vector<ConsolePage> pages{Param1(),  Param2(),  Param3(),   Person(),
                                                CarPage(), GunPage(), DebugPage()};
    return pages;
}

const std::vector<std::string>& DvrnIniOrder() {
    static const std::vector<std::string> order{
        "VERSION",    "ICCID",      "TERISN",     "FREQ",         "HEART",      "SPEED",        "SERVERADDR",
        "SERVERPORT", "SOURCEOFF",  "GPSFINTER",  "BETTARY",      "SECONDIP",   "SECONDPORT",   "USER",
        "VIBPARAM",   "VIBLEVEL",   "SLEEPTIME",  "APN",          "APNUSER",    "APNPWASSWORD", "COURSESEND",
        "BLINDSEND",  "VIBSMS",     "VIBCALL",    "POWOFFSMS",    "POWOFFCALL", "SOSSMS",       "SOSCALL",
        "OVERSPEED",  "IMIE",       "TIMEZONE",   "SOSNUMBER1",   "SOSNUMBER2", "RUNMODE",      "PTLSELECT",
        "808SELECT",  "MTKNOSLEEP", "GPSNOSLEEP", "ACC_OFF_FREQ", "FIMIE"};
    return order;
}
