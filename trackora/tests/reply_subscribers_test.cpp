// Replies reach the windows that show them by kind: every reply type whose row publishes a kind reaches
// the window subscribed to it through the dispatcher while that window is open, and nothing once it is
// closed; decoders answer what they set in the shared records, and a subscriber gets that.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "consoles/TfAppEbike.h"
#include "consoles/TfBrel.h"
#include "consoles/TfDVRN.h"
#include "link/ReplyDispatch.h"
#include "menu_fixture.h"
#include "reply_test_util.h"
#include "support/StandInSubscribers.h"
#include "tools/TfDebug.h"
#include "tools/TfDisTest.h"
#include "tools/TfLog.h"
#include "tools/TfMoni.h"
#include "tools/TfNetTest.h"
#include "tools/TfQ7GpsMoni.h"
#include "tools/TfQRCreate.h"

namespace {

constexpr ReplyKind kEveryKind[] = {
    ReplyKind::GpsStatus,  ReplyKind::NetStatus,  ReplyKind::WifiScan,     ReplyKind::ObdData,
    ReplyKind::DebugData,  ReplyKind::Distance,   ReplyKind::RfMonitor,    ReplyKind::GSensorStudy,
    ReplyKind::WheelLevel, ReplyKind::McuMonitor, ReplyKind::TyrePressure, ReplyKind::LogCount,
    ReplyKind::LogPage,    ReplyKind::QrCode,     ReplyKind::BtScan,
};
static_assert(std::size(kEveryKind) == kReplyKindCount - 1, "every kind but None");

// As the output window does: the received frame goes into ReplyRecord, which is then dispatched.
void Receive(const TReplyRecord& reply) {
    ReplyRecord = reply;
    DispatchReply(ReplyRecord);
}

using Published = std::set<std::pair<uint16_t, ReplyKind>>;

// What the dispatcher publishes, found by dispatching every known type to stand-ins of every kind.
Published WhatTheRowsPublish() {
    RegisterAllReplyFamilies();
    StandInSubscribers standIns;
    Published published;
    uint16_t current = 0;
    for (ReplyKind kind : kEveryKind)
        standIns.Subscribe(kind, [&published, &current, kind] { published.insert({current, kind}); });
    for (int type = 0; type <= 0xFFFF; ++type) {
        current = static_cast<uint16_t>(type);
        if (FindReplyRow(current) != nullptr) Receive(MakeReply(type, std::string()));
    }
    return published;
}

// What a window shows of the replies it gets: its labels, memos, grid rows and painted matrix.
std::string WhatItShows(const QWidget* window) {
    std::string shown;
    for (const QLabel* label : window->findChildren<QLabel*>()) shown += label->text().toStdString() + '\n';
    for (const QPlainTextEdit* memo : window->findChildren<QPlainTextEdit*>())
        shown += memo->toPlainText().toStdString() + '\n';
    for (const LogMemo* memo : window->findChildren<LogMemo*>())
        for (const std::string& line : memo->Lines()) shown += line + '\n';
    for (const QAbstractItemView* grid : window->findChildren<QAbstractItemView*>())
        if (grid->model() != nullptr) shown += "rows " + std::to_string(grid->model()->rowCount()) + '\n';
    // The matrix as it is painted: its dark pixels.
    for (TQrPaintBox* box : window->findChildren<TQrPaintBox*>()) {
        const QImage image = box->grab().toImage();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        shown += "dark " + std::to_string(dark) + '\n';
    }
    return shown;
}

std::string Repeated(size_t count, uint8_t byte) { return std::string(count, static_cast<char>(byte)); }

struct WindowCase {
    uint16_t type;
    ReplyKind kind;
    std::string payload;                // a reply the window shows visibly
    void (TfKQMain::*open)();           // the menu slot that opens the window
    std::function<QWidget*()> pointer;  // its global pointer
    std::function<void()> prepare;      // the state in which it shows the reply; nullptr: as opened
};

std::vector<WindowCase> WindowCases() {
    const auto gps = [] { return static_cast<QWidget*>(fQ7GpsMoni); };
    const auto net = [] { return static_cast<QWidget*>(fNetTest); };
    const auto moni = [] { return static_cast<QWidget*>(fMoni); };
    const auto debug = [] { return static_cast<QWidget*>(fDebug); };
    const auto distance = [] { return static_cast<QWidget*>(fDisTest); };
    const auto brel = [] { return static_cast<QWidget*>(fBrel); };
    const auto ebike = [] { return static_cast<QWidget*>(fAppEbike); };
    const auto dvrn = [] { return static_cast<QWidget*>(fDVRN); };
    const auto log = [] { return static_cast<QWidget*>(fLog); };
    const auto qr = [] { return static_cast<QWidget*>(fQRCreate); };
    // A run-log read asked for, its count of 5 records answered and its first page asked for.
    const auto logReadWaitingForPage = [] {
        fLog->Button1->click();
        Receive(MakeReply(0x8387, Bytes({0, 5})));
        fLog->Timer1Timer();
    };
    // Offset 0, then one 24-byte record of the personal device layout the window starts with.
    const std::string logPage = Bytes({0, 0}) + Repeated(24, 0x01);
    std::vector<WindowCase> cases = {
        {0x8101, ReplyKind::GpsStatus, Repeated(30, 0x01), &TfKQMain::GPS3Click, gps, nullptr},
        {0x8104, ReplyKind::GpsStatus, Repeated(30, 0x01), &TfKQMain::GPS3Click, gps, nullptr},
        {0x8103, ReplyKind::NetStatus, Repeated(40, 0x21), &TfKQMain::N22Click, net, nullptr},
        {0x8105, ReplyKind::WifiScan, "AB,CD,-60", &TfKQMain::N17Click, moni, nullptr},
        {0x8107, ReplyKind::ObdData, Repeated(60, 0x11), &TfKQMain::N17Click, moni, nullptr},
        {0x8117, ReplyKind::Distance, Repeated(20, 0x02), &TfKQMain::N14Click, distance, nullptr},
        // The key-fob monitor shows answers only while it polls.
        {0x8202, ReplyKind::RfMonitor, Bytes({0x00, 0x08}) + "RFWORK=7", &TfKQMain::Q711Click, brel,
         [] { fBrel->findChild<QPushButton*>("SpeedButton19")->click(); }},
        {0x831F, ReplyKind::GSensorStudy, Bytes({1, 1}), &TfKQMain::N12Click, ebike, nullptr},
        {0x8332, ReplyKind::WheelLevel, Bytes({0, 5}), &TfKQMain::N12Click, ebike, nullptr},
        {0x835F, ReplyKind::McuMonitor, Repeated(12, 0x03), &TfKQMain::N12Click, ebike, nullptr},
        {0x8384, ReplyKind::TyrePressure, Bytes({1, 2, 3}), &TfKQMain::K1Click, dvrn, nullptr},
        {0x8387, ReplyKind::LogCount, Bytes({0, 5}), &TfKQMain::LOG1Click, log,
         [] { fLog->Button1->click(); }},
        {0x8388, ReplyKind::LogPage, logPage, &TfKQMain::LOG1Click, log, logReadWaitingForPage},
        {0x8392, ReplyKind::DebugData, Repeated(441, 0x01), &TfKQMain::N18Click, debug, nullptr},
        {0x8392, ReplyKind::QrCode, Repeated(441, 0x01), &TfKQMain::N25Click, qr, nullptr},
        {0x83A4, ReplyKind::BtScan, Repeated(20, 0x31), &TfKQMain::N17Click, moni, nullptr},
    };
    for (uint16_t type = 0x8110; type <= 0x8116; ++type)
        cases.push_back({type, ReplyKind::DebugData, Bytes({1}), &TfKQMain::N18Click, debug, nullptr});
    return cases;
}

using ReplySubscribers = MenuProgram;

TEST_F(ReplySubscribers, EveryPublishedReplyReachesItsOpenWindowAndNothingOnceItIsClosed) {
    const std::vector<WindowCase> cases = WindowCases();
    Published covered;
    for (const WindowCase& c : cases) covered.insert({c.type, c.kind});
    EXPECT_EQ(covered, WhatTheRowsPublish()) << "a reply type published to a kind this table does not open";

    for (const WindowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type);
        std::invoke(c.open, main);
        QPointer<QWidget> window = c.pointer();
        ASSERT_FALSE(window.isNull());
        if (c.prepare) c.prepare();
        const TReplyRecord reply = MakeReply(c.type, c.payload);
        const std::string before = WhatItShows(window);
        Receive(reply);
        EXPECT_NE(WhatItShows(window), before) << "the open window shows the reply";

        ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(window->parentWidget())->close());
        EXPECT_EQ(c.pointer(), nullptr);
        ASSERT_FALSE(window.isNull()) << "still there until the event loop frees it";
        const std::string closed = WhatItShows(window);
        const size_t logged = fOutPut->Memo1->Lines().size();
        Receive(reply);
        EXPECT_EQ(WhatItShows(window), closed) << "a closed window gets nothing";
        EXPECT_GE(fOutPut->Memo1->Lines().size(), logged + 3) << "the reply is still logged";
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        Receive(reply);  // and once it is freed
    }
}

// Decoders answer the groups of shared fields they wrote; a group the reply leaves as it was is not
// named. Counts of 24 and more leave the satellite lists as they were.
TEST(ReplyFieldsSet, DecodersAnswerWhatTheyWrote) {
    RegisterAllReplyFamilies();
    const auto gps = [](uint8_t n, uint8_t m) {
        std::string p = Repeated(22, 0x01) + static_cast<char>(n);  // fix bytes, then the GPS count
        p += Repeated(2 * std::min<size_t>(n, 23u) + 2, 0x05);      // pairs, then CollectTimes
        return p + static_cast<char>(m) + Repeated(2 * std::min<size_t>(m, 23u), 0x06);
    };
    const struct {
        const char* legend;
        uint16_t type;
        std::string payload;
        ReplyFields set;
    } cases[] = {
        {"system state", 0x8100, Repeated(96, 0x01), kRunInfoSet},
        {"GPS with two satellites", 0x8101, gps(2, 0), kGpsFixSet | kGpsSatellitesSet},
        {"GPS without satellites", 0x8101, gps(0, 0), kGpsFixSet},
        {"GPS count beyond the lists", 0x8101, gps(24, 0), kGpsFixSet},
        {"GPS and BeiDou", 0x8104, gps(1, 1),
         kGpsFixSet | kGpsSatellitesSet | kBdCountSet | kBdSatellitesSet},
        {"GPS and no BeiDou satellite", 0x8104, gps(1, 0), kGpsFixSet | kGpsSatellitesSet | kBdCountSet},
        {"BeiDou count beyond the lists", 0x8104, gps(0, 24), kGpsFixSet | kBdCountSet},
        // L = 8: "RFWORK=7" stores the receiver's state; "TERIID=1" is no item of it.
        {"parameter answer with an RF item", 0x8202, Bytes({0, 8}) + "RFWORK=7", kRfStatusSet},
        {"parameter answer without one", 0x8202, Bytes({0, 8}) + "TERIID=1", kNoFields},
        {"empty parameter answer", 0x8202, Bytes({0, 0}), kNoFields},
        {"lines only", 0x810A, Bytes({1, 0, 2, 3, 4, 5, 0}), kNoFields},
        {"a template row", 0x8302, "host", kNoFields},
    };
    for (const auto& c : cases) {
        const ReplyRow* row = FindReplyRow(c.type);
        ASSERT_NE(row, nullptr) << c.legend;
        ASSERT_NE(row->decode, nullptr) << c.legend;
        ReplyLines lines;
        EXPECT_EQ(row->decode(MakeReply(c.type, c.payload), lines), c.set) << c.legend;
    }
}

// The subscriber gets what the decoder set, also when the row publishes between its lines.
TEST(ReplyFieldsSet, TheSubscriberGetsTheDecodersAnswer) {
    const int owner = 0;
    std::vector<ReplyFields> got;
    const auto record = [&got](const TReplyRecord&, ReplyFields set) { got.push_back(set); };
    SetReplySubscriber(ReplyKind::GpsStatus, &owner, record);
    SetReplySubscriber(ReplyKind::RfMonitor, &owner, record);
    Receive(MakeReply(0x8101, Repeated(22, 0x01) + Bytes({1, 7, 9, 0, 0})));
    Receive(MakeReply(0x8202, Bytes({0, 8}) + "RFWORK=7"));
    UnsubscribeReplies(&owner);
    EXPECT_EQ(got, (std::vector<ReplyFields>{kGpsFixSet | kGpsSatellitesSet, kRfStatusSet}));
}

}  // namespace
