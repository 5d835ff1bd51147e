// Every window as the menu opens it, with typical values in its labels: each label, edit, combo box,
// check box and grid column must show its whole text in the space the layout gives it, every control
// its whole box in what its parents leave in view, at the fonts in use; and on a 1366 x 768 desktop the
// start-up windows open whole and fully inside the main window. The same checks run on a real X server
// in the desktop tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "console_fixture.h"
#include "consoles/TfAppEbike.h"
#include "consoles/TfDVRN.h"
#include "link/ComManage.h"
#include "link/OutPut.h"
#include "shell/KQMain.h"
#include "shell/WindowOpener.h"
#include "support/LayoutChecks.h"
#include "support/LogCapture.h"
#include "support/WindowTour.h"
#include "tools/TfLog.h"
#include "tools/TfgSensorData.h"

namespace {

// A 1366 x 768 desktop's available area, less the title bar that the window manager adds to the main
// window (the offscreen platform draws none).
constexpr int kTitleBar = 30;
const QRect kSmallDesktop(0, 0, 1366, 768 - kTitleBar);

class WindowLayout : public ::testing::Test {
  protected:
    WindowLayout() {
        main = new TfKQMain;
        main->Timer1->stop();
        OpenWindow("TfOutPut");
        fOutPut->Timer1->stop();
        main->UseDesktop(kSmallDesktop);
        main->show();
        main->resize(kSmallDesktop.size());  // maximised
    }
    ~WindowLayout() override { delete main; }

    QuietProgram quiet;
    LogCapture log;
    TfKQMain* main;
};

TEST_F(WindowLayout, EveryTextFitsItsSpaceInEveryWindow) {
    const QRect area = main->MdiClient->viewport()->rect();
    for (const TourStop& stop : CatalogTour()) {
        SCOPED_TRACE(stop.form);
        ASSERT_TRUE(QMetaObject::invokeMethod(main, (std::string(stop.item) + "Click").c_str())) << stop.item;
        QWidget* window = OpenedWindow(stop.form);
        ASSERT_NE(window, nullptr);
        Faults filled;
        if (stop.fill) stop.fill(window, filled);
        for (const std::string& fault : filled) ADD_FAILURE() << fault;
        QApplication::processEvents();
        for (const std::string& misfit : CutOnEveryPage(window)) ADD_FAILURE() << misfit;
        const QRect frame = WindowFrame(stop.form)->geometry();
        EXPECT_TRUE(area.contains(frame))
            << "at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
            << " in " << area.width() << "x" << area.height();
    }
    for (const std::string& misfit : CutOnEveryPage(fOutPut)) ADD_FAILURE() << "TfOutPut " << misfit;
    main->Timer1Timer();  // the status bar with its clock and port state
    QApplication::processEvents();
    for (const std::string& misfit : TextMisfits(main->StatusBar1)) ADD_FAILURE() << "TfKQMain " << misfit;
}

TEST_F(WindowLayout, StartupWindowsOpenInsideTheMainWindowOnASmallDesktop) {
    main->resize(1087, 624);  // as the window first shows
    main->Timer1Timer();
    QApplication::processEvents();
    EXPECT_TRUE(kSmallDesktop.contains(main->frameGeometry())) << "main window beyond the desktop";
    const QRect area = main->MdiClient->viewport()->rect();
    const auto expectWholeInside = [&](const char* form) {
        QMdiSubWindow* frame = WindowFrame(form);
        ASSERT_NE(frame, nullptr) << form;
        EXPECT_TRUE(area.contains(frame->geometry()))
            << form << " at " << frame->x() << "," << frame->y() << " " << frame->width() << "x"
            << frame->height() << " in " << area.width() << "x" << area.height();
        for (const std::string& cut : CutOnEveryPage(OpenedWindow(form))) ADD_FAILURE() << form << " " << cut;
    };
    for (const char* form : StartupForms()) expectWholeInside(form);
    // The tracker console once more, as the menu opens it after the user closed it.
    WindowFrame("TfDVRN")->close();
    QApplication::processEvents();
    ASSERT_EQ(OpenedWindow("TfDVRN"), nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(main, "K1Click"));
    QApplication::processEvents();
    expectWholeInside("TfDVRN");
}

// A window the catalog places below the top row (the monitor window at the port manager's height) must
// not run off the bottom of a main window maximised on a small desktop: it opens no taller than the room
// left below its place, and scrolls inside where its content needs more.
TEST_F(WindowLayout, AWindowPlacedBelowTheTopRowEndsInsideTheMainWindow) {
    main->setGeometry(kSmallDesktop);
    main->Timer1Timer();
    QApplication::processEvents();
    ASSERT_TRUE(QMetaObject::invokeMethod(main, "N17Click"));
    QApplication::processEvents();
    QMdiSubWindow* frame = WindowFrame("TfMoni");
    ASSERT_NE(frame, nullptr);
    const QRect area = main->MdiClient->viewport()->rect();
    EXPECT_TRUE(area.contains(frame->geometry()))
        << "TfMoni at " << frame->x() << "," << frame->y() << " " << frame->width() << "x" << frame->height()
        << " in " << area.width() << "x" << area.height();
}

// Where a window opens once the start-up windows are up, by desktop: at its place (right of the output
// window, below the port manager) when the main window can grow to hold it there; else moved up and left
// just enough to lie in view; and on a desktop too small for the start-up windows, where the MDI area
// scrolls already, at its place within reach of the scroll bars rather than over the others.
TEST(WindowPlacement, ALaterWindowOpensInViewOrInReach) {
    enum class Where { AtPlace, MovedIn, InReach };
    struct Row {
        const char* legend;
        QRect desktop;
        const char* item;
        const char* form;
        Where where;
    };
    const Row rows[] = {
        {"a large desktop: the main window grows",
         {0, 0, 1920, 1080 - kTitleBar},
         "N22",
         "TfNetTest",
         Where::AtPlace},
        {"a large desktop, a wide window",
         {0, 0, 1920, 1080 - kTitleBar},
         "N24",
         "TfBagManage",
         Where::AtPlace},
        {"1366 x 768: a tall window moves up", kSmallDesktop, "N22", "TfNetTest", Where::MovedIn},
        {"1366 x 768: the monitor shrinks to the room at its place", kSmallDesktop, "N17", "TfMoni",
         Where::AtPlace},
        {"1024 x 768 without a title bar: the area scrolls",
         {0, 0, 1024, 768},
         "N22",
         "TfNetTest",
         Where::InReach},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legend);
        QuietProgram quiet;
        LogCapture log;
        TfKQMain main;
        main.Timer1->stop();
        OpenWindow("TfOutPut");
        fOutPut->Timer1->stop();
        main.UseDesktop(row.desktop);
        main.show();
        main.Timer1Timer();
        QApplication::processEvents();
        ASSERT_TRUE(QMetaObject::invokeMethod(&main, (std::string(row.item) + "Click").c_str()));
        QApplication::processEvents();
        const QRect frame = WindowFrame(row.form)->geometry();
        const QRect area = main.MdiClient->viewport()->rect();
        const QPoint place(WindowFrame("TfOutPut")->width(), WindowFrame("TfComManage")->height());
        const std::string at = std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                               std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + " in " +
                               std::to_string(area.width()) + "x" + std::to_string(area.height());
        EXPECT_TRUE(row.desktop.contains(main.frameGeometry())) << "the main window runs off the desktop";
        switch (row.where) {
            case Where::AtPlace:
                EXPECT_EQ(frame.topLeft(), place) << at;
                EXPECT_TRUE(area.contains(frame)) << at;
                break;
            case Where::MovedIn:
                EXPECT_TRUE(area.contains(frame)) << at;
                EXPECT_NE(frame.topLeft(), place) << at;
                // Just enough: each side it moved to lies on the area's edge, and the main window first took
                // all the desktop gives.
                EXPECT_TRUE(frame.x() == place.x() || frame.right() == area.right()) << at;
                EXPECT_TRUE(frame.y() == place.y() || frame.bottom() == area.bottom()) << at;
                EXPECT_EQ(main.frameGeometry().height(), row.desktop.height());
                break;
            case Where::InReach: {
                EXPECT_EQ(frame.topLeft(), place) << at;
                EXPECT_FALSE(area.contains(frame)) << at;
                const QScrollBar* across = main.MdiClient->horizontalScrollBar();
                const QScrollBar* down = main.MdiClient->verticalScrollBar();
                EXPECT_GE(across->maximum() - across->value(), frame.right() - area.right()) << at;
                EXPECT_GE(down->maximum() - down->value(), frame.bottom() - area.bottom()) << at;
                break;
            }
        }
    }
}

// A window's frame is made before the window is shown, so its size must be known then: every combo box
// is sized from its items as the window is built, not when it is first shown (which a page out of view
// would not be until the user picks it).
TEST(WindowSize, KnownBeforeTheWindowIsShown) {
    struct Row {
        const char* form;
        std::function<QWidget*()> make;
    };
    const Row rows[] = {
        {"TfDVRN", [] { return new TfDVRN; }},
        {"TfAppEbike", [] { return new TfAppEbike; }},
        {"TfComManage",
         [] {
             auto* ports = new TfComManage;
             ports->SetPortListSource([] { return SerialCommMap{}; });
             return ports;
         }},
        {"TfgSensorData", [] { return new TfgSensorData; }},
        {"TfLog", [] { return new TfLog; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.form);
        QuietProgram quiet;
        std::unique_ptr<QWidget> window(row.make());
        std::map<const QComboBox*, int> before;
        for (const QComboBox* combo : window->findChildren<QComboBox*>())
            before[combo] = combo->sizeHint().width();
        window->show();
        for (QTabWidget* pages : window->findChildren<QTabWidget*>())
            for (int i = 0; i < pages->count(); ++i) pages->setCurrentIndex(i);
        QApplication::processEvents();
        for (const auto& [combo, width] : before)
            EXPECT_EQ(combo->sizeHint().width(), width) << ControlPath(combo).toStdString();
    }
}

}  // namespace
