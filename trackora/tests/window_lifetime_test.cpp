// What ties a window's global pointer and its reply subscriptions to its life: the window opener owns
// the pointers (a window never clears its own), and a window's subscriptions go with it unless a
// successor has subscribed to the same kind meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/ReplyInputs.h"
#include "menu_fixture.h"

namespace {

// A window showing one kind of reply, counting its calls.
class InputWindow : public QObject {
  public:
    void DataInput(const TReplyRecord&, ReplyFields) { ++calls; }
    int calls = 0;
};

TEST(ReplyInputLife, EntriesGoWithTheirWindowOnly) {
    struct Row {
        const char* name;
        std::vector<ReplyKind> kinds;  // one window per kind, in this order, each subscribing DataInput
        int freed;                     // the window freed before the reply, or -1
        ReplyKind published;
        int answering;  // the window the reply must reach, or -1 for none
    };
    const Row rows[] = {
        {"a freed window's subscription goes", {ReplyKind::LogPage}, 0, ReplyKind::LogPage, -1},
        {"a successor's subscription outlives its freed predecessor",
         {ReplyKind::LogPage, ReplyKind::LogPage},
         0,
         ReplyKind::LogPage,
         1},
        {"another kind's subscriber stays",
         {ReplyKind::LogPage, ReplyKind::LogCount},
         0,
         ReplyKind::LogCount,
         1},
        {"a live window's subscription answers", {ReplyKind::LogPage}, -1, ReplyKind::LogPage, 0},
    };
    for (const Row& row : rows) {
        std::vector<std::unique_ptr<InputWindow>> windows;
        for (ReplyKind kind : row.kinds) {
            windows.push_back(std::make_unique<InputWindow>());
            SubscribeReply(windows.back().get(), kind, &InputWindow::DataInput);
        }
        if (row.freed >= 0) windows[row.freed].reset();
        EXPECT_EQ(PublishReply(row.published, TReplyRecord{}, kNoFields), row.answering >= 0) << row.name;
        if (row.answering >= 0) {
            EXPECT_EQ(windows[row.answering]->calls, 1) << row.name;
        }
        windows.clear();
        EXPECT_FALSE(PublishReply(row.published, TReplyRecord{}, kNoFields))
            << row.name << ": nothing left once every window is gone";
    }
}

TEST(ReplyInputLife, AnEntryWithoutAWindowOutlivesEveryWindow) {
    int calls = 0;
    const int token = 0;  // an owner that is no window
    SetReplySubscriber(ReplyKind::LogPage, &token, [&](const TReplyRecord&, ReplyFields) { ++calls; });
    {
        InputWindow window;
        SubscribeReply(&window, ReplyKind::LogCount, &InputWindow::DataInput);
    }
    EXPECT_TRUE(PublishReply(ReplyKind::LogPage, TReplyRecord{}, kNoFields));
    EXPECT_EQ(calls, 1);
    UnsubscribeReplies(&token);
}

using WindowLife = MenuProgram;

// Every window the opener can free: closed by the user, or freed by other means (its frame deleted), it
// leaves no global pointer and no reply subscription behind, and the next request makes a new one.
TEST_F(WindowLife, TheOpenerAloneLetsGoOfEveryWindow) {
    struct Form {
        const char* name;
        bool fixed;       // no close button: only freed by other means
        ReplyKind shows;  // one of the kinds it subscribes to; None: it shows no reply
    };
    const Form forms[] = {
        {"TfEquManage", true, ReplyKind::None},       {"TfServer", true, ReplyKind::None},
        {"TfDVRN", false, ReplyKind::TyrePressure},   {"TfSmsTest", false, ReplyKind::None},
        {"TfCallTest", false, ReplyKind::None},       {"TfGpsFinter", false, ReplyKind::None},
        {"TfQ7GpsMoni", false, ReplyKind::GpsStatus}, {"TfAppEbike", false, ReplyKind::McuMonitor},
        {"Tf640Manage", false, ReplyKind::None},      {"TfwlwManage", false, ReplyKind::None},
        {"TfBrel", false, ReplyKind::RfMonitor},      {"TfRK_mtv", false, ReplyKind::None},
        {"TfCCDJ", false, ReplyKind::None},           {"TfWifiShoes", false, ReplyKind::None},
        {"TfBagManage", false, ReplyKind::None},      {"TfPW3310", false, ReplyKind::None},
        {"TfPW3318", false, ReplyKind::None},         {"TfSFWatch", false, ReplyKind::None},
        {"TfMoni", false, ReplyKind::ObdData},        {"TfDebug", false, ReplyKind::DebugData},
        {"TfNetTest", false, ReplyKind::NetStatus},   {"TfDisTest", false, ReplyKind::Distance},
        {"TfgSensorData", false, ReplyKind::None},    {"TfQRCreate", false, ReplyKind::QrCode},
        {"TfLog", false, ReplyKind::LogPage},         {"TfAbout", false, ReplyKind::None},
    };
    struct Ending {
        const char* name;
        bool needsCloseButton;
        std::function<void(const char* form)> end;
    };
    const Ending endings[] = {
        {"closed", true, [](const char* form) { ASSERT_TRUE(WindowFrame(form)->close()); }},
        {"freed", false, [](const char* form) { delete WindowFrame(form); }},
    };
    for (const Form& form : forms) {
        for (const Ending& ending : endings) {
            if (ending.needsCloseButton && form.fixed) continue;
            const std::string what = std::string(form.name) + " " + ending.name;
            QPointer<QWidget> window = OpenWindow(form.name);
            ASSERT_FALSE(window.isNull()) << what;
            ASSERT_NE(WindowFrame(form.name), nullptr) << what;
            if (form.shows != ReplyKind::None) {
                ReplyRecord = TReplyRecord{};  // an empty reply: the window reads nothing past its end
                EXPECT_TRUE(PublishReply(form.shows, ReplyRecord, kNoFields)) << what;
            }
            ending.end(form.name);
            EXPECT_EQ(OpenedWindow(form.name), nullptr) << what;
            if (form.shows != ReplyKind::None) {
                EXPECT_FALSE(PublishReply(form.shows, ReplyRecord, kNoFields)) << what;
            }
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(window.isNull()) << what;
            QWidget* next = OpenWindow(form.name);
            EXPECT_NE(next, nullptr) << what << ": the next request makes a new one";
            EXPECT_EQ(OpenedWindow(form.name), next) << what;
            delete WindowFrame(form.name);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

}  // namespace
