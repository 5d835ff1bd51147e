// The pages of the vehicle-tracker console, one row each with its hook: four parameter pages, then the
// tracker's own commands (Car, Gun, Debug), where set and query refuse to work. And the order of its
// kept fields in ParamInfo.ini.
//
// Every control of the command pages is hidden in the layout; only the build that shows hidden items
// shows them. Buttons whose code is -1 are local actions of the window (the module IMEI and clearing the
// memo).
#pragma once

#include <string>
#include <vector>

#include "consoles/ParamConsole.h"

const std::vector<ConsolePage>& DvrnPages();
const std::vector<std::string>& DvrnIniOrder();

// The Car page's hook: the raw bytes of the last tyre-sensor answer (QLabel "Label16", its text starting
// kTyreReceivedPrefix) and the decoded answers (LogMemo "Memo1") under its buttons, in this order.
HookWidgets DvrnTyreMemo(TParamConsole& form, QWidget* page, QVBoxLayout* column);
inline constexpr char kTyreReceivedPrefix[] = "接收提示：";

// Controls and buttons the window's own code works with.
inline constexpr char kImeiEdit[] = "Edit1";
inline constexpr char kAutoAddBox[] = "CheckBox1";
inline constexpr char kSetImeiButton[] = "SpeedButton3";
inline constexpr char kReadImeiButton[] = "SpeedButton4";
inline constexpr char kCallBackButton[] = "SpeedButton7";  // "监听回拨": shown, does nothing
inline constexpr char kClearTyreMemoButton[] = "Button5";
