// What a person sees of a window, checked by its boxes: each check returns one line per fault (empty when
// the window is whole), so that a test in this process and one on a real X server report alike.
#pragma once

#include <QString>
#include <string>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

using Faults = std::vector<std::string>;

// The window's control path for a fault line: its named parents down to it.
QString ControlPath(const QWidget* w);

// Texts that do not fit the space the layout gives them: each label, edit, combo box (its longest item),
// check box, radio button and grid column; and scrolled pages that scroll sideways.
Faults TextMisfits(QWidget* window);

// Shown controls whose whole box does not lie in what their parents leave in view, up to the window's
// MDI frame (the frame's client part) or, without one, the window itself. Inside a scroll area what
// lies above or below the viewport counts as in view (the user scrolls to it), what lies beside it not.
Faults BoxesOutOfView(QWidget* window);

// Texts that do not fit and boxes out of view, with each page of each page control of the window in
// front in turn (the page in front first); a fault on another page names that page.
Faults CutOnEveryPage(QWidget* window);

// The frame against the part of the MDI area the user sees: its viewport, as far as it lies on the
// screen. With `mayScroll`, what the area's scroll bars bring into view counts too.
Faults FrameOutOfView(const QMdiArea* area, const QMdiSubWindow* frame, bool mayScroll);
