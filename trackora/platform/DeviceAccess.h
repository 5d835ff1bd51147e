// What would let this user open a device it was refused: read from the device itself, since the group
// that may use serial ports differs between systems (dialout, uucp, tty, or a group of a udev rule).
#pragma once

#include <string>

// "权限不足: 用户需加入 <group> 组" (the user needs the group) when the device's group may read and write
// it; "权限不足: 只有其所有者 <user> 能打开" (only its owner may open it) when the group may not; plain
// "权限不足" when the device cannot be looked at. A group or user without a name is given by its number.
[[nodiscard]] std::string PermissionDeniedReason(const std::string& devicePath);
