#include "support/WindowTour.h"

#include <QAbstractButton>
#include <QMetaObject>
#include <QWidget>
#include <algorithm>

#include "link/PublicData.h"
#include "link/ReplySubscribers.h"
#include "link/ReplyTable.h"
#include "tools/TestWindowData.h"

namespace {

using Faults = std::vector<std::string>;

// A network status reply with values as a terminal in town sends them: a fix, six neighbour cells and
// the widest numbers each field takes.
void TypicalNetStatus() {
    std::vector<uint8_t> data = {1,    0,    120,  1,    103,                   // fix, speed 120, course 359
                                 113,  56,   1,    23,   22,   33,   44,   55,  // 113.560123, 22.334455
                                 0xFF, 0xFF, 63,   0x01, 0xC8, 0x01, 0xCC,      // ARFCN, RxLev, MNC, MCC
                                 0xFF, 0xFF, 0xFF, 0xFF, 63,   6};              // LAC, CI, TA, 6 cells
    for (int r = 0; r < kNeighbourCells; ++r)
        data.insert(data.end(), {0xFF, 0xFF, 63, 0x01, 0xC8, 0x01, 0xCC, 0xFF, 0xFF, 0xFF, 0xFF});
    ReplyRecord.Len = static_cast<int>(data.size());
    std::copy(data.begin(), data.end(), ReplyRecord.Data.begin());
}

void Call(QWidget* window, const char* method, Faults& faults) {
    if (!QMetaObject::invokeMethod(window, method))
        faults.push_back(std::string("no input method ") + method);
}

// Presses a button of the window, then runs the input method that fills what the button shows.
std::function<void(QWidget*, Faults&)> Click(const char* button, const char* input) {
    return [button, input](QWidget* window, Faults& faults) {
        auto* pressed = window->findChild<QAbstractButton*>(QString::fromLatin1(button));
        if (pressed == nullptr) {
            faults.push_back(std::string("no button ") + button);
            return;
        }
        pressed->click();
        Call(window, input, faults);
    };
}

// Hands the reply record to the window subscribed to its kind, as the dispatcher does.
std::function<void(QWidget*, Faults&)> Publish(ReplyKind kind, const char* legend, ReplyFields set) {
    return [kind, legend, set](QWidget*, Faults& faults) {
        if (!PublishReply(kind, ReplyRecord, set))
            faults.push_back(std::string("no subscriber of ") + legend);
    };
}

}  // namespace

const std::vector<const char*>& StartupForms() {
    static const std::vector<const char*> forms = {"TfOutPut", "TfComManage", "TfEquManage", "TfServer",
                                                   "TfDVRN"};
    return forms;
}

const std::vector<TourStop>& CatalogTour() {
    static const std::vector<TourStop> stops = {
        {"N8", "TfComManage", nullptr},
        {"N9", "TfEquManage", nullptr},
        {"N10", "TfServer", nullptr},
        {"K1", "TfDVRN", nullptr},
        {"N12", "TfAppEbike", nullptr},
        {"N6408081", "Tf640Manage", nullptr},
        {"N13", "TfwlwManage", nullptr},
        {"Q711", "TfBrel", nullptr},
        {"N21", "TfRK_mtv", nullptr},
        {"N23", "TfCCDJ", nullptr},
        {"WIFI1", "TfWifiShoes", nullptr},
        {"N24", "TfBagManage", nullptr},
        {"PW33101", "TfPW3310", nullptr},
        {"PW33184G1", "TfPW3318", nullptr},
        {"N26", "TfSFWatch", nullptr},
        {"N15", "TfCallTest", nullptr},
        {"N16", "TfSmsTest", nullptr},
        {"N17", "TfMoni", Click("SpeedButton1", "BrushSysRunInfo")},
        {"N17", "TfMoni", Click("SpeedButton2", "BrushGpsInfo")},
        {"N17", "TfMoni", Click("SpeedButton3", "ObdDataInput")},
        {"N17", "TfMoni", Click("SpeedButton4", "WifiDataInput")},
        {"N17", "TfMoni", Click("SpeedButton5", "BtDataInput")},
        {"N18", "TfDebug", nullptr},
        {"GPS1", "TfGpsFinter", nullptr},
        {"N22", "TfNetTest",
         [](QWidget* window, Faults& faults) {
             TypicalNetStatus();
             Call(window, "NetDataInput", faults);
         }},
        {"GPS3", "TfQ7GpsMoni", Publish(ReplyKind::GpsStatus, "the GPS status", kGpsFixSet)},
        {"N14", "TfDisTest", Publish(ReplyKind::Distance, "the distance", kNoFields)},
        {"gSensor1", "TfgSensorData", nullptr},
        {"N25", "TfQRCreate", nullptr},
        {"LOG1", "TfLog", nullptr},
        {"N20", "TfAbout", nullptr},
    };
    return stops;
}
