// The program on a real X server, started as the offscreen tests start it, with every window of the
// catalog opened through its menu slot; what a person would find cut or out of view comes back as lines.
#pragma once

#include <string>
#include <vector>

struct DesktopConfig {
    const char* name;  // the test's name for it
    int width;
    int height;
    bool windowManager;  // openbox, or none
    int fontDpi;         // fonts at this many dots per inch, without scaling; 0: the server's own
    // The desktop holds the start-up windows: every window must then open wholly in the visible MDI area.
    // On a smaller one a window may lie partly beyond it, within reach of the area's scroll bars.
    bool holdsStartup;
};

// Runs in a process of its own with DISPLAY set to the server: makes the application (the xcb platform
// at the configuration's fonts), starts the program and tours it. One line per fault; none when every
// window is whole where it opens.
std::vector<std::string> RunProgramOnDesktop(const DesktopConfig& config);
