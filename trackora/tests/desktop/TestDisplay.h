// An X server of the test's own: Xvfb at a given screen size, its display number chosen by the server
// itself (-displayfd), so that tests run side by side never meet, and only clients with its cookie let
// in (an authority file in a folder of the test's own), so that no other local user reaches into the
// windows under test; and, when asked, the openbox window manager on it. Both are stopped, and the
// folder removed, when the object goes.
#pragma once

#include <sys/types.h>

#include <string>

class TestDisplay {
  public:
    TestDisplay() = default;
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;
    ~TestDisplay();

    // Whether an Xvfb can be started at all (it is on the PATH).
    static bool XvfbInstalled();

    // Starts Xvfb with one screen of `width` x `height` at 24 bits and, with `windowManager`, openbox,
    // waiting until it manages the screen. "" once both are up, else what failed.
    std::string Start(int width, int height, bool windowManager);
    // The DISPLAY value of the server (":N").
    const std::string& Name() const { return name_; }
    // The XAUTHORITY file that lets a client in.
    std::string Authority() const { return folder_.empty() ? std::string() : folder_ + "/" + kAuthorityFile; }

  private:
    static constexpr char kAuthorityFile[] = "Xauthority";

    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string name_;
    std::string folder_;  // private (0700), made for the server
    std::string cookie_;
};
