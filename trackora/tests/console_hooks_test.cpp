// Page hooks: each console's pages with a hook build on that page the widgets their hook returns, the
// other pages return none, and the window keeps exactly those widgets; a window that takes them in
// another number or order is told so.
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "console_fixture.h"
#include "consoles/TfAppEbike.h"
#include "consoles/TfBrel.h"
#include "consoles/TfDVRN.h"
#include "link/LogMemo.h"

namespace {

std::vector<std::string> Names(const std::vector<QWidget*>& widgets) {
    std::vector<std::string> names;
    for (const QWidget* w : widgets) names.push_back(w ? w->objectName().toStdString() : "<null>");
    return names;
}

class ConsoleHooks : public ConsoleTest {};

TEST_F(ConsoleHooks, EachHookBuildsOnItsPageWhatTheWindowKeeps) {
    const struct {
        const char* legend;
        std::function<std::unique_ptr<TParamConsole>()> open;
        std::map<int, std::vector<std::string>> built;  // by page: the names of what its hook returned
        std::function<std::vector<QWidget*>(TParamConsole*)> kept;  // the window's members of them
    } consoles[] = {
        {"e-bike",
         [] { return std::make_unique<TfAppEbike>(); },
         {{0, {"LabelImeiNote"}},
          {3, {"Memo1"}},
          {5, {"LabelWheel", "Shape1"}},
          {7, {"LabelAcc", "LabelAdc", "LabelRf", "LabelTime"}}},
         [](TParamConsole* f) {
             auto* w = static_cast<TfAppEbike*>(f);
             return std::vector<QWidget*>{w->Memo1,    w->LabelWheel, w->Shape1,   w->LabelAcc,
                                          w->LabelAdc, w->LabelRf,    w->LabelTime};
         }},
        {"vehicle tracker",
         [] { return std::make_unique<TfDVRN>(); },
         {{4, {"Label16", "Memo1"}}},
         [](TParamConsole* f) {
             auto* w = static_cast<TfDVRN*>(f);
             return std::vector<QWidget*>{w->Label16, w->Memo1};
         }},
        {"key fob",
         [] { return std::make_unique<TfBrel>(); },
         {{2, {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7"}}},
         [](TParamConsole* f) {
             auto* w = static_cast<TfBrel*>(f);
             return std::vector<QWidget*>(w->Labels.begin(), w->Labels.end());
         }},
    };
    for (const auto& c : consoles) {
        SCOPED_TRACE(c.legend);
        const auto form = c.open();
        ASSERT_NE(form->PageControl1, nullptr);
        std::vector<QWidget*> returned;
        for (int page = 0; page < form->PageControl1->count(); ++page) {
            SCOPED_TRACE(page);
            const HookWidgets& built = form->PageHookWidgets(page);
            const auto expected = c.built.count(page) ? c.built.at(page) : std::vector<std::string>{};
            EXPECT_EQ(Names(built), expected);
            const auto* sheet = form->findChild<QWidget*>(QStringLiteral("TabSheet%1").arg(page + 1));
            ASSERT_NE(sheet, nullptr);
            for (QWidget* w : built) {
                ASSERT_NE(w, nullptr);
                EXPECT_TRUE(sheet->isAncestorOf(w)) << w->objectName().toStdString() << " is not on its page";
            }
            returned.insert(returned.end(), built.begin(), built.end());
        }
        // The same widgets, not others of the same name found elsewhere in the window.
        for (QWidget* member : c.kept(form.get())) {
            ASSERT_NE(member, nullptr);
            EXPECT_NE(std::find(returned.begin(), returned.end(), member), returned.end())
                << member->objectName().toStdString() << " is not what a hook returned";
        }
    }
}

std::vector<std::string> gWarnings;
void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) gWarnings.push_back(text.toStdString());
}

TEST_F(ConsoleHooks, TakingWidgetsInAnotherNumberOrOrderIsReported) {
#ifndef QT_NO_DEBUG
    GTEST_SKIP() << "a debug build stops at the assertion instead";
#endif
    QWidget page;
    auto* label = new QLabel(&page);
    auto* button = new QPushButton(&page);
    const struct {
        const char* legend;
        HookWidgets built;
        std::function<std::vector<QWidget*>(const HookWidgets&)> take;
        std::vector<QWidget*> taken;
        std::vector<std::string> warnings;
    } cases[] = {
        {"as returned",
         {label, button},
         [](const HookWidgets& b) {
             auto [l, p] = WidgetsAs<QLabel, QPushButton>(b);
             return std::vector<QWidget*>{l, p};
         },
         {label, button},
         {}},
        {"a label is a frame too",
         {label},
         [](const HookWidgets& b) { return std::vector<QWidget*>{std::get<0>(WidgetsAs<QFrame>(b))}; },
         {label},
         {}},
        {"swapped",
         {label, button},
         [](const HookWidgets& b) {
             auto [p, l] = WidgetsAs<QPushButton, QLabel>(b);
             return std::vector<QWidget*>{p, l};
         },
         {nullptr, nullptr},
         {"hook widget 0 of 2 is missing or of another type",
          "hook widget 1 of 2 is missing or of another type"}},
        {"one more taken than returned",
         {label},
         [](const HookWidgets& b) {
             auto [l, m] = WidgetsAs<QLabel, QLabel>(b);
             return std::vector<QWidget*>{l, m};
         },
         {label, nullptr},
         {"hook widgets: 1 returned, 2 taken", "hook widget 1 of 1 is missing or of another type"}},
        {"one returned and not taken",
         {label, button},
         [](const HookWidgets& b) { return std::vector<QWidget*>{std::get<0>(WidgetsAs<QLabel>(b))}; },
         {label},
         {"hook widgets: 2 returned, 1 taken"}},
        {"one by one, past the end",
         {label},
         [](const HookWidgets& b) { return std::vector<QWidget*>{HookWidget<QLabel>(b, 1)}; },
         {nullptr},
         {"hook widget 1 of 1 is missing or of another type"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        gWarnings.clear();
        const QtMessageHandler was = qInstallMessageHandler(KeepWarning);
        const std::vector<QWidget*> taken = c.take(c.built);
        qInstallMessageHandler(was);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(gWarnings, c.warnings);
    }
}

}  // namespace
