#include <gtest/gtest.h>

#include "link/ListDecoders.h"
#include "platform/TextCodec.h"
#include "reply_test_util.h"

namespace {

// A query answer: BE16 length, then the items.
TReplyRecord QueryAnswer(const std::string& items) {
    return MakeReply(
        0x8202, Bytes({static_cast<uint8_t>(items.size() >> 8), static_cast<uint8_t>(items.size())}) + items);
}

ReplyLines GetLines(const TReplyRecord& reply) { return Decoded(ParamGetAckDeal, reply); }
ReplyLines SetLines(const TReplyRecord& reply) { return Decoded(ParamSetAckDeal, reply); }

// A set answer: BE16 length of the success list, the list, the failure marker, the failure list.
TReplyRecord SetAnswer(const std::string& ok, uint16_t marker, const std::string& failed) {
    return MakeReply(0x8201,
                     Bytes({static_cast<uint8_t>(ok.size() >> 8), static_cast<uint8_t>(ok.size())}) + ok +
                         Bytes({static_cast<uint8_t>(marker >> 8), static_cast<uint8_t>(marker)}) + failed);
}

TEST(FindItemInBuf, WalksCommaSeparatedItemsByPosition) {
    // Positions are 1-based: 3..9 is "a,bb,,c".
    const TReplyRecord r = MakeReply(0x8202, "xxa,bb,,c");
    EXPECT_EQ(FindItemInBuf(r, 3, 9, 1), "a");
    EXPECT_EQ(FindItemInBuf(r, 3, 9, 2), "bb");
    EXPECT_EQ(FindItemInBuf(r, 3, 9, 3), "");
    EXPECT_EQ(FindItemInBuf(r, 3, 9, 4), "c");
    EXPECT_EQ(FindItemInBuf(r, 3, 9, 5), "a");  // too few commas: the first item
    EXPECT_EQ(FindItemInBuf(r, 10, 9, 1), "");  // start past last
    // last beyond Len stops at the frame's end, not in the stale bytes behind it.
    EXPECT_EQ(FindItemInBuf(r, 9, 5000, 1), "c");
    EXPECT_EQ(FindItemInBuf(r, -4, 2, 1), "xx");
}

TEST(ParamGetAckDeal, EveryKeyPrintsItsLine) {
    const struct {
        const char* item;
        const char* line;
    } rows[] = {
        {"TERIID=123", "TeriSN:123"},
        {"SOFTVERSION=V1.2", "Version:V1.2"},
        {"IMEI=865", "IMEI:865"},
        {"IMSI=460", "IMSI:460"},
        {"APN=cmnet", "APN:cmnet"},
        {"USERPPP=u", "APN User:u"},
        {"PWPPP=p", "APN Password:p"},
        {"SERVIP=1.2.3.4", "ServerAddr:1.2.3.4"},
        {"SERVPORT=8080", "ServerPort:8080"},
        {"SERV2_ADDR=h", "SecondAddr:h"},
        {"SERV2_PORT=90", "SecondPort:90"},
        {"PSW=0000", "Password:0000"},
        {"VIBCALL=0", "Vib Call: Disbale"},
        {"VIBCALL=1", "Vib Call Enable"},
        {"POFS=0", "PowOff Call: Disabl"},
        {"POFS=1", "PowOff Call: Enable"},
        {"POF=0", "PowOff Sms: Disable"},
        {"POF=9", "PowOff Sms: Enable"},
        {"VIB=0", "VIB Sms: Disable"},
        {"VIB=1", "VIB Sms: Enable"},
        {"VIBL=3", "Vib Level:3"},
        {"VIBCHK=5", "Vib Param:5"},
        {"FREQ=30", "FREQ:30"},
        {"PHONE=138", "SIM-ID:138"},
        {"USER=13900001111", "User:13900001111"},
        {"PULSE=60", "Heart:60"},
        {"PRO=0", "Ptl Select:LM"},
        {"PRO=1", "Ptl Select:808"},
        {"PRO=2", "Ptl Select:GT06"},
        {"ANGLE_SEND=0", "Angle Send: Disable"},
        {"ANGLE_SEND=1", "Angle Send: Enable"},
        {"GPS_FINTER_EN=0", "GPS Finter:Disable"},
        {"SPEED=120", "Over Speed:120"},
        {"SLEEPT=5", "Sleep Time:5"},
        {"SOS_SMS_EN=0", "SOS Sms: Disable"},
        {"SOS_SMS_EN=1", "SOS Sms: Enable"},
        {"SPDSMSEN=0", "Over Speed Sms: Disable"},
        {"SPDSMSEN=1", "Over Speed Sms: Enable"},
        {"SOS_CALL_EN=0", "SOS Call: Disable"},
        {"SOS_CALL_EN=1", "SOS Call: Enable"},
        {"SOS_CODE2=110", "SOS Numner2:110"},
        {"SOS_CODE3=120", "SOS Number2:120"},
        {"ICCID=8986", "SIM ICCID:8986"},
        {"SOURCE_OFF_TYPE=0", "Source Off: Speed <20"},
        {"SOURCE_OFF_TYPE=1", "Source Off: Auto"},
        {"PTL_SEL=0", "Ptl Select:LM"},
        {"PTL_SEL=2", "Ptl Select:GT06"},
        {"808SEL=0", "808 Select:2011"},
        {"808SEL=1", "808 Select:2013"},
        {"BATT_TYPE=0", "Batter: Small"},
        {"BATT_TYPE=1", "Batter: Big"},
        {"BLIND_EN=0", "BlindSend: Disable"},
        {"BLIND_EN=1", "BlindSend: Enable"},
        {"MTK_DISSLP=0", "MTK NO Sleep: Disable"},
        {"MTK_DISSLP=1", "MTK NO Sleep: Enable"},
        {"GPS_DISSLP=0", "GPS NO Sleep: Disable"},
        {"GPS_DISSLP=1", "GPS NO Sleep: Enable"},
        // Keys compare exactly: another case is another key.
        {"teriid=5", "teriid:5"},
    };
    for (const auto& row : rows) {
        ReplyLines lines = GetLines(QueryAnswer(row.item));
        ASSERT_FALSE(lines.empty()) << row.item;
        EXPECT_EQ(lines.front(), row.line) << row.item;
    }
}

TEST(ParamGetAckDeal, ValuesNoTextCoversPrintAsKeyAndValue) {
    const struct {
        const char* item;
        const char* line;
    } rows[] = {
        {"VIBCALL=", "VIBCALL:"},  // a flag with nothing to test
        {"PRO=3", "PRO:3"},
        {"PTL_SEL=", "PTL_SEL:"},
        {"808SEL=2", "808SEL:2"},
        {"GPS_FINTER_EN=1", "GPS_FINTER_EN:1"},
        {"GPS_FINTER_EN=00", "GPS_FINTER_EN:00"},
        {"TERIID", "TeriSN:"},  // no "=": an empty value
        {"NOEQUALS", "NOEQUALS:"},
        {"A=b=c", "A:b=c"},                        // the value runs from the first "="
        {"TERIID=1PULSE=60", "TeriSN:1PULSE=60"},  // a missing comma joins two items into one
    };
    for (const auto& row : rows) EXPECT_EQ(GetLines(QueryAnswer(row.item)), ReplyLines{row.line}) << row.item;
}

TEST(ParamGetAckDeal, ListsEveryItemOfTheAnswer) {
    // 42 bytes of items; the trailing comma gives a sixth, empty item printed as ":".
    EXPECT_EQ(GetLines(QueryAnswer("TERIID=123,PULSE=60,VIBCALL=1,PRO=1,ABC=1,")),
              (ReplyLines{"TeriSN:123", "Heart:60", "Vib Call Enable", "Ptl Select:808", "ABC:1", ":"}));
    // 北京 in code page 936 is B1B1 BEA9.
    EXPECT_EQ(GetLines(QueryAnswer("APN=" + Utf8ToCp936("北京"))), ReplyLines{"APN:北京"});
    EXPECT_TRUE(GetLines(QueryAnswer("")).empty());
}

TEST(ParamGetAckDeal, LengthBeyondTheFrameReadsOnlyTheFrame) {
    // L says 0x0400 = 1024 but the frame carries 8 item bytes; nothing past them is read.
    EXPECT_EQ(GetLines(MakeReply(0x8202, Bytes({0x04, 0x00}) + "FREQ=30,")), (ReplyLines{"FREQ:30", ":"}));
    // Len of 2048 (the parser's limit) is cut at the 1024-byte payload.
    TReplyRecord big = MakeReply(0x8202, Bytes({0xFF, 0xFF}) + std::string(1022, 'k'));
    big.Len = 2048;
    EXPECT_EQ(GetLines(big), ReplyLines{std::string(1022, 'k') + ":"});
}

// Whole answers worked out by hand: BE16 length L1 of the success list, the list, the failure marker
// (0x0000: no failures), then the failure list up to Len. Together they name every key the terminal
// reports with a line of its own, and one it does not.
TEST(ParamSetAckDeal, GoldenAnswersPrintEachKeysLine) {
    const struct {
        const char* legend;
        std::string payload;
        ReplyLines lines;
    } answers[] = {
        // L1 = 6+5+6+4+3+7+5+7+6+8+3+4 = 64 letters and 11 commas: 75 = 0x004B.
        {"set, first twelve keys",
         Bytes({0x00, 0x4B}) + "TERIID,SPEED,SLEEPT,IMEI,APN,USERPPP,PWPPP,VIBCALL,SERVIP,SERVPORT,PSW,POFS" +
             Bytes({0x00, 0x00}),
         {"SetOK:TeriSN", "SetOK:Over Speed", "SetOK:Sleep Time", "SetOK:IMEI", "SetOK:APN", "SetOK:APN User",
          "SetOK:APN PassWord", "SetOK:VIB Call", "SetOK:ServerAddr", "SetOK:ServerPort", "SetOK:Password",
          "SetOK:PowOff Call"}},
        // L1 = 3+3+4+6+4+5+4+5+3+10+13+8 = 68 letters and 11 commas: 79 = 0x004F.
        {"set, next twelve keys",
         Bytes({0x00, 0x4F}) +
             "POF,VIB,VIBL,VIBCHK,FREQ,PHONE,USER,PULSE,PRO,ANGLE_SEND,GPS_FINTER_EN,SPDSMSEN" +
             Bytes({0x00, 0x00}),
         {"SetOK:PowOff Sms", "SetOK:VIB SMS", "SetOK:Vib Level", "SetOK:Vib Param", "SetOK:FREQ",
          "SetOK:SIM-ID", "SetOK:User", "SetOK:Heart", "SetOK:Ptl Select", "SetOK:Angle Enable",
          "SetOK:GPS Finter", "SetOK:Speed Over SMS"}},
        // L1 = 13+10+11+9+9+5+15+7+8+6+7+9 = 109 letters and 11 commas: 120 = 0x0078.
        {"set, last twelve keys with a label",
         Bytes({0x00, 0x78}) +
             "SKY_LINE_FLAG,SOS_SMS_EN,SOS_CALL_EN,SOS_CODE2,SOS_CODE3,ICCID,"
             "SOURCE_OFF_TYPE,PTL_SEL,BLIND_EN,808SEL,GMT_SET,BATT_TYPE" +
             Bytes({0x00, 0x00}),
         {"SetOK:Run Mode", "SetOK:SOS SMS", "SetOK:SOS CALL", "SetOK:SOS Number1", "SetOK:SOS Number2",
          "SetOK:SIM ICCID", "SetOK:Source Off", "SetOK:Ptl Select", "SetOK:BlindSend", "SetOK:808 Select",
          "SetOK:Timezone", "SetOK:Battery"}},
        // L1 = 10+10+10+10+12+6 = 58 letters and 5 commas: 63 = 0x003F.
        {"set, keys printed without \"SetOK:\"",
         Bytes({0x00, 0x3F}) + "SERV2_ADDR,SERV2_PORT,MTK_DISSLP,GPS_DISSLP,ACC_OFF_FREQ,NEWKEY" +
             Bytes({0x00, 0x00}),
         {"Second IP", "Second Port", "MTK NO Sleep", "GPS NO Sleep", "ACC_OFF_FREQ", "NEWKEY"}},
        // L1 = 0, marker 0x0001; the failures run to Len.
        {"failed, keys with a label",
         Bytes({0x00, 0x00, 0x00, 0x01}) +
             "TERIID,APN,USERPPP,PWPPP,VIBCALL,SERVIP,SERVPORT,VIB,PHONE,ANGLE_SEND,GPS_FINTER_EN,"
             "SKY_LINE_FLAG,SOS_SMS_EN,SOS_CODE2,SOS_CODE3,SPDSMSEN,ICCID,SOURCE_OFF_TYPE,PTL_SEL,BLIND_EN,"
             "BATT_TYPE",
         {"Set Fail:TeriSN",    "Set Fail:APN",         "Set Fail:APN User",    "Set Fail:APN PassWrod",
          "Set Fail:Vib Call",  "Set Fail:ServerAddr",  "Set Fail:ServerPort",  "Set Fail:VIB SMS",
          "Set Fail:SIM-ID",    "Set Fail:Angle Send",  "Set Fail:GPS Finter",  "Set Fail:Run Mode",
          "Set Fail:SOS SMS",   "Set Fail:SOS Number1", "Set Fail:SOS Number2", "Set Fail:Speed Over Sms",
          "Set Fail:SIM ICCID", "Set Fail:Source Off",  "Set Fail:Ptl Select",  "Set Fail:BlindSend",
          "Set Fail:Battery"}},
        {"failed, keys printed without \"Set Fail:\"",
         Bytes({0x00, 0x00, 0x00, 0x01}) +
             "SOS_CALL_EN,ACC_OFF_FREQ,SPEED,SLEEPT,IMEI,PSW,POFS,POF,VIBL,VIBCHK,FREQ,USER,PULSE,PRO,808SEL,"
             "GMT_SET,SERV2_ADDR,SERV2_PORT,MTK_DISSLP,GPS_DISSLP,NEWKEY",
         {"SOS CALL", "ACC_OFF_FREQ", "SPEED",      "SLEEPT",     "IMEI",       "PSW",        "POFS",
          "POF",      "VIBL",         "VIBCHK",     "FREQ",       "USER",       "PULSE",      "PRO",
          "808SEL",   "GMT_SET",      "SERV2_ADDR", "SERV2_PORT", "MTK_DISSLP", "GPS_DISSLP", "NEWKEY"}},
    };
    for (const auto& a : answers) EXPECT_EQ(SetLines(MakeReply(0x8201, a.payload)), a.lines) << a.legend;
}

TEST(ParamSetAckDeal, SuccessThenFailureLists) {
    // L1 = 14 ("SERV2_ADDR,APN"), marker 0x0001, failures "PWPPP,XYZ".
    EXPECT_EQ(SetLines(SetAnswer("SERV2_ADDR,APN", 1, "PWPPP,XYZ")),
              (ReplyLines{"Second IP", "SetOK:APN", "Set Fail:APN PassWrod", "XYZ"}));
    EXPECT_EQ(SetLines(SetAnswer("SERV2_ADDR,APN", 0, "PWPPP,XYZ")), (ReplyLines{"Second IP", "SetOK:APN"}));
    EXPECT_TRUE(SetLines(SetAnswer("", 0, "")).empty());
    // Items may carry their value: the key is what stands before "=".
    EXPECT_EQ(SetLines(SetAnswer("APN=cmnet", 0, "")), ReplyLines{"SetOK:APN"});
    // A failure marker with no failed key: one empty key, as the terminal counts it.
    EXPECT_EQ(SetLines(SetAnswer("APN", 1, "")), (ReplyLines{"SetOK:APN", ""}));
    // A marker the frame does not carry reads as "no failure".
    EXPECT_EQ(SetLines(MakeReply(0x8201, Bytes({0, 3}) + "APN")), ReplyLines{"SetOK:APN"});
    // A success length past the frame: the items the frame holds, then nothing more.
    EXPECT_EQ(SetLines(MakeReply(0x8201, Bytes({0x03, 0xFF}) + "APN,PSW")),
              (ReplyLines{"SetOK:APN", "SetOK:Password"}));
}

}  // namespace
