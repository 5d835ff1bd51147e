// The pages of the e-bike and motorbike console, one row each with its hook: the parameter pages' fields
// in the one order both parameter buttons emit them, and the command pages' controls and buttons.
// Captions repeat between buttons, so every button is known by its own name.
#pragma once

#include <vector>

#include "consoles/CommandKit.h"
#include "consoles/ConsoleControls.h"
#include "consoles/ParamConsole.h"
#include "consoles/ParamText.h"

// All twelve pages in page order; a command page has no fields.
const std::vector<ConsolePage>& EbikePages();

// The hooks of the pages, each returning what it built in this order.
// The maker page's red note (QLabel "LabelImeiNote"): the IMEI there is not the module's own.
HookWidgets EbikeImeiNote(TParamConsole& form, QWidget* page, QVBoxLayout* column);
// The g-sensor page's calibration lines (QPlainTextEdit "Memo1").
HookWidgets EbikeCalibrationMemo(TParamConsole& form, QWidget* page, QVBoxLayout* column);
// The wheel level (QLabel "LabelWheel") and the mark that blinks once per answer (QFrame "Shape1").
HookWidgets EbikeWheelLevel(TParamConsole& form, QWidget* page, QVBoxLayout* column);
// The MCU monitor's labels (QLabel "LabelAcc", "LabelAdc", "LabelRf", "LabelTime").
HookWidgets EbikeMonitorLabels(TParamConsole& form, QWidget* page, QVBoxLayout* column);

// Buttons the window handles itself (rows with code -1).
namespace ebike {
inline constexpr char kStartCalibration[] = "StartCalibration";
inline constexpr char kSerialPortTest[] = "SerialPortTest";
inline constexpr char kStartSpeedRead[] = "StartSpeedRead";
inline constexpr char kStopSpeedRead[] = "StopSpeedRead";
inline constexpr char kWriteImei[] = "WriteImei";
inline constexpr char kReadImei[] = "ReadImei";
inline constexpr char kSendAtLine[] = "SendAtLine";
inline constexpr char kStartMonitor[] = "StartMonitor";
inline constexpr char kStopMonitor[] = "StopMonitor";
inline constexpr char kShowPageIndex[] = "ShowPageIndex";
// Controls the window's own code reads.
inline constexpr char kImeiEdit[] = "EditImei";
inline constexpr char kAtLineEdit[] = "EditAtLine";
}  // namespace ebike
