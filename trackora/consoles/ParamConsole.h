// A parameter console declared as pages: each page may hold parameter fields, slot lists and command
// buttons. Outside the pages, a set and a query button work on the active page, and a console may have
// "全部选择" and "全部清除" for a fixed set of its check boxes.
//
// Buttons: SpeedButton1 sets, SpeedButton2 queries, SpeedButton3 and SpeedButton4 select and clear; the
// command and slot list buttons carry the names their tables give.
#pragma once

#include <QTabWidget>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "consoles/ConsoleForm.h"
#include "consoles/ParamText.h"
#include "consoles/SlotRows.h"

class QVBoxLayout;
class TParamConsole;

// The widgets a page's hook built and the window keeps, in the order the hook's comment gives.
using HookWidgets = std::vector<QWidget*>;
// Builds, at the foot of a page, what no row can say (labels a reply fills, a memo, buttons the window
// handles itself) and returns the widgets the window keeps. The window is not complete while its pages are
// built, so the engine holds them until its constructor takes them (HookWidgetsOf).
using PageHook = HookWidgets (*)(TParamConsole& form, QWidget* page, QVBoxLayout* column);

// A headed group of a page's fields, in field order.
struct FieldGroup {
    const char* name;     // the group box's objectName
    const char* heading;  // its title
    size_t fields;        // how many of the page's fields, following the group before
};

// One page of a console: a row of its declaration, written with designated initializers. What a row
// leaves out is empty or off.
struct ConsolePage {
    ParamPage params;                  // caption and fields; a page without fields sets and queries nothing
    std::vector<FieldGroup> groups{};  // none: the fields stand ungrouped
    std::vector<std::string> selectAll{};  // the boxes "全部选择"/"全部清除" work on while the page shows
    bool boxesChecked = false;             // every field's check box starts checked
    std::vector<SlotListDecl> slotLists{};
    std::vector<ControlDecl> controls{};  // what the page's commands read
    std::vector<CommandDecl> commands{};
    int perRow = 1;  // controls and plain command buttons to a row
    PageHook hook = nullptr;
    // The set and query buttons refuse this page (wrongPageText) rather than send its fields.
    bool refusesParams = false;
};

struct ParamConsoleDecl {
    const char* formName;
    const char* caption;
    const char* setCaption;
    const char* queryCaption;
    std::vector<ConsolePage> pages;  // more than one, or one with a caption: they sit in a page control
    // The check boxes of "全部选择"/"全部清除" on every page; none: those of the active page, and no such
    // buttons where no page has any.
    std::vector<std::string> selectAll{};
    int setPage = -1;  // the one page that sets, else wrongPageText; -1: every page
    const char* wrongPageText = nullptr;
    // The page whose foot holds the set, query and select buttons; they then work on its fields alone,
    // whichever page is showing. -1: the buttons sit under the pages and work on the active one.
    int buttonPage = -1;
    // Pages taller than the main window holds scroll; a window of fixed size may keep them whole.
    bool scrollPages = true;
};

class TParamConsole : public TConsoleForm {
    Q_OBJECT
  public:
    TParamConsole(const ParamConsoleDecl& decl, QWidget* parent, ButtonActions actions = {});

    QTabWidget* PageControl1 = nullptr;  // nullptr for a console of one page without a caption
    int ActivePage() const;
    // What the hook of page `page` returned; empty for a page without a hook.
    const HookWidgets& PageHookWidgets(int page) const;

  protected:
    // What `hook` returned on the page whose row holds it; how a window takes the widgets it keeps.
    const HookWidgets& HookWidgetsOf(PageHook hook) const;
    // Whether the set and query buttons work on `page` (its row does not refuse them).
    bool IsParamPage(int page) const;
    // The field tables of every page, for finding a field by its name in a profile file.
    std::vector<const ParamPage*> ParamTables() const;

    // What the set and query buttons send: the page's text in one frame. A console whose terminal takes
    // its parameters otherwise (in batches, with its own refusals) sends its own way.
    virtual void SetParam();
    virtual void ReadParam();

  private:
    void SelectAll(bool checked);
    void BuildPage(QWidget* page, size_t index, bool withButtons);
    void BuildFields(QWidget* page, QVBoxLayout* column, const ConsolePage& decl);
    bool HasSelectButtons() const;
    bool OnParamPage() const;
    void AddParamButtons(QGridLayout* grid, int row);
    void AddSlotListButtons(QGridLayout* grid, int row, const SlotListDecl& list);
    // The page the set, query and select buttons work on.
    size_t ButtonPage() const;

    const ParamConsoleDecl& decl_;
    std::vector<HookWidgets> hookWidgets_;  // by page
};

// Reports a window that takes its hook's widgets in another number or order than the hook returns them:
// a warning, and an assertion in debug builds.
void HookWidgetFault(const std::string& what);

// Widget `index` of what a hook returned, as the type the window keeps it as; one missing or of another
// type is a wiring fault (HookWidgetFault) and comes out as nullptr.
template <class W>
W* HookWidget(const HookWidgets& built, size_t index) {
    W* widget = index < built.size() ? qobject_cast<W*>(built[index]) : nullptr;
    if (!widget)
        HookWidgetFault("hook widget " + std::to_string(index) + " of " + std::to_string(built.size()) +
                        " is missing or of another type");
    return widget;
}

// All the widgets a hook returned, in its order, as the types the window keeps them as.
template <class... W>
std::tuple<W*...> WidgetsAs(const HookWidgets& built) {
    if (built.size() != sizeof...(W))
        HookWidgetFault("hook widgets: " + std::to_string(built.size()) + " returned, " +
                        std::to_string(sizeof...(W)) + " taken");
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return std::tuple<W*...>{HookWidget<W>(built, I)...};
    }
    (std::index_sequence_for<W...>{});
}
