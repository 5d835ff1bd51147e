// Every window of the catalog as the user reaches it: through the main window's menu slot (the items the
// normal layout hides included, by the slot's name), with typical values where it shows replies.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

struct TourStop {
    const char* item;  // the main window's slot "<item>Click"
    const char* form;
    // Fills what the window shows from replies, as a terminal in town would; adds a line to `faults` when
    // the window lacks what it presses. nullptr keeps the start texts.
    std::function<void(QWidget*, std::vector<std::string>& faults)> fill;
};

// One stop per window (the monitor once per mode: each shows its own panel), start-up windows first.
const std::vector<TourStop>& CatalogTour();

// The start-up windows that the main window's first tick opens, the output window before them.
const std::vector<const char*>& StartupForms();
