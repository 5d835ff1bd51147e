#include "DesktopRun.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <functional>

#include "console_fixture.h"
#include "link/OutPut.h"
#include "shell/KQMain.h"
#include "shell/WindowOpener.h"
#include "support/LayoutChecks.h"
#include "support/LogCapture.h"
#include "support/WindowTour.h"

namespace {

using Clock = std::chrono::steady_clock;

// Generous: a machine under heavy load may take seconds to map and decorate a window.
constexpr auto kShowDeadline = std::chrono::seconds(20);
constexpr auto kSettleDeadline = std::chrono::seconds(10);
// Looks in a row that must find the main window where it was before a window counts as settled: the
// window manager answers a resize or move of the main window with a configure of its own.
constexpr int kStableLooks = 3;
constexpr int kLookPauseMs = 10;

xcb_connection_t* Connection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// A round trip to the server: every request made so far has been handled when it returns.
void Sync() {
    if (xcb_connection_t* c = Connection())
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + kShowDeadline;
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        Sync();
        QCoreApplication::processEvents(QEventLoop::AllEvents, kLookPauseMs);
        QThread::msleep(kLookPauseMs);
    }
    return true;
}

// Runs the program's events until the main window stays where it is and every layout has been done.
void Settle(const QWidget* main) {
    const auto deadline = Clock::now() + kSettleDeadline;
    QRect was = main->frameGeometry();
    for (int same = 0; same < kStableLooks && Clock::now() < deadline;) {
        Sync();
        QCoreApplication::processEvents(QEventLoop::AllEvents, kLookPauseMs);
        QThread::msleep(kLookPauseMs);
        const QRect now = main->frameGeometry();
        same = now == was ? same + 1 : 0;
        was = now;
    }
}

// The title the X server holds for a window (_NET_WM_NAME), as the window manager shows it.
QString ServerTitle(const QWidget* window) {
    xcb_connection_t* c = Connection();
    if (c == nullptr) return {};
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return a;
    };
    constexpr uint32_t kTitleWords = 256;  // 1 KiB: far more than any title of ours
    xcb_get_property_reply_t* prop =
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()),
                                                atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, kTitleWords),
                               nullptr);
    QString title;
    if (prop != nullptr)
        title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(prop)),
                                  xcb_get_property_value_length(prop));
    std::free(prop);
    return title;
}

class Tour {
  public:
    explicit Tour(const DesktopConfig& config) : config_(config) {}

    Faults Run() {
        InitApplication();
        main_ = new TfKQMain;
        main_->Timer1->stop();
        OpenWindow("TfOutPut");
        fOutPut->Timer1->stop();
        main_->show();
        const bool shown = WaitUntil([this] {
            const QWindow* handle = main_->windowHandle();
            const bool decorated = !config_.windowManager || main_->frameGeometry() != main_->geometry();
            return handle != nullptr && handle->isExposed() && decorated;
        });
        if (!shown) return {"the main window was not shown in time"};
        main_->Timer1Timer();
        Settle(main_);

        if (const QString title = ServerTitle(main_); title != main_->windowTitle())
            Fault("TfKQMain", "title \"" + title + "\", not \"" + main_->windowTitle() + "\"");
        for (const char* form : StartupForms()) Check(form, "at start");

        // The tracker console once more, as the menu opens it after the user closed it.
        if (QMdiSubWindow* frame = WindowFrame("TfDVRN")) frame->close();
        Settle(main_);
        for (const TourStop& stop : CatalogTour()) {
            if (!QMetaObject::invokeMethod(main_, (std::string(stop.item) + "Click").c_str())) {
                Fault(stop.form, QStringLiteral("no menu slot %1Click").arg(stop.item));
                continue;
            }
            Settle(main_);
            QWidget* window = OpenedWindow(stop.form);
            if (window == nullptr) {
                Fault(stop.form, QStringLiteral("not opened by %1Click").arg(stop.item));
                continue;
            }
            Faults filled;
            if (stop.fill) stop.fill(window, filled);
            for (const std::string& fault : filled) Fault(stop.form, QString::fromStdString(fault));
            Settle(main_);
            Check(stop.form, "opened from the menu");
            // A window that did not open is already a fault; the run goes on to the others.
            if (QMdiSubWindow* frame = WindowFrame(stop.form); frame != nullptr && !IsStartup(stop.form)) {
                frame->close();
                Settle(main_);
            }
        }
        delete main_;
        return faults_;
    }

  private:
    static bool IsStartup(const char* form) {
        for (const char* startup : StartupForms())
            if (std::string(startup) == form) return true;
        return false;
    }

    void Fault(const char* form, const QString& what) {
        faults_.push_back(std::string(form) + ": " + what.toStdString());
    }

    void Check(const char* form, const char* when) {
        QMdiSubWindow* frame = WindowFrame(form);
        if (frame == nullptr) {
            Fault(form, QStringLiteral("not open %1").arg(when));
            return;
        }
        const auto say = [&](const std::string& fault) {
            Fault(form, QStringLiteral("%1: %2").arg(when, QString::fromStdString(fault)));
        };
        // The main window grows for a window as far as the desktop gives, and no further.
        if (!main_->screen()->availableGeometry().contains(main_->frameGeometry()))
            say("the main window runs off the desktop");
        for (const std::string& fault : FrameOutOfView(main_->MdiClient, frame, !config_.holdsStartup))
            say(fault);
        for (const std::string& fault : CutOnEveryPage(OpenedWindow(form))) say(fault);
    }

    const DesktopConfig& config_;
    TfKQMain* main_ = nullptr;
    Faults faults_;
};

}  // namespace

std::vector<std::string> RunProgramOnDesktop(const DesktopConfig& config) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    for (const char* scaling : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"})
        qunsetenv(scaling);
    if (config.fontDpi > 0) {
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        qputenv("QT_FONT_DPI", QByteArray::number(config.fontDpi));
    }
    static char name[] = "trackora_desktop_tests";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    QApplication app(argc, argv);
    QuietProgram quiet;
    LogCapture log;
    return Tour(config).Run();
}
