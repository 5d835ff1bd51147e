#include "shell/WindowOpener.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <algorithm>
#include <map>
#include <vector>

#include "link/ReplyTable.h"
#include "platform/FixedSize.h"

namespace {

// Recorders sit this far left of the others so their wide plots fit beside the output window.
constexpr int kRecorderShift = 120;
constexpr char kOutputForm[] = "TfOutPut";
constexpr char kPortForm[] = "TfComManage";

struct Registry {
    std::map<std::string, WindowKind> kinds;
    std::vector<std::string> topRow;  // top-row forms in registration order, left to right
    QPointer<QMdiArea> host;
    MakeRoom makeRoom;
};

Registry& Windows() {
    static Registry registry;
    return registry;
}

// Clears the form's global pointer and reply subscriptions when `window` is still the one it holds.
void Forget(const std::string& formName, QWidget* window) {
    auto it = Windows().kinds.find(formName);
    if (it == Windows().kinds.end() || it->second.current() != window) return;
    it->second.store(nullptr);
    UnsubscribeReplies(static_cast<const QObject*>(window));
}

// The frame of an MDI child: a closable window forgets itself as soon as its close is accepted and is
// then freed; a fixed window refuses to close.
class ChildFrame : public QMdiSubWindow {
  public:
    ChildFrame(std::string formName, bool fixed) : formName_(std::move(formName)), fixed_(fixed) {
        setAttribute(Qt::WA_DeleteOnClose);
        if (fixed_) setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (fixed_) {
            event->ignore();
            return;
        }
        QMdiSubWindow::closeEvent(event);
        if (event->isAccepted()) Forget(formName_, widget());
    }

  private:
    std::string formName_;
    bool fixed_;
};

// Without an MDI client a closable window has no frame of ours: it forgets itself when it is asked to
// close, as a framed one does, and is freed by its own delete-on-close.
class CloseWatch : public QObject {
  public:
    CloseWatch(std::string formName, QWidget* window) : QObject(window), formName_(std::move(formName)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) Forget(formName_, static_cast<QWidget*>(watched));
        return false;
    }

  private:
    std::string formName_;
};

int FrameWidth(const char* formName) {
    QMdiSubWindow* frame = WindowFrame(formName);
    if (frame != nullptr) return frame->width();
    QWidget* window = OpenedWindow(formName);
    return window != nullptr ? window->frameGeometry().width() : 0;
}

int FrameHeight(const char* formName) {
    QMdiSubWindow* frame = WindowFrame(formName);
    if (frame != nullptr) return frame->height();
    QWidget* window = OpenedWindow(formName);
    return window != nullptr ? window->frameGeometry().height() : 0;
}

QPoint PlaceOf(const WindowKind& kind) {
    const int outputWidth = FrameWidth(kOutputForm);
    const int portHeight = FrameHeight(kPortForm);
    switch (kind.placement) {
        case Placement::Output:
            return {0, 0};
        case Placement::TopRow: {
            int left = outputWidth;
            for (const std::string& earlier : Windows().topRow) {
                if (earlier == kind.formName) break;
                left += FrameWidth(earlier.c_str());
            }
            return {left, 0};
        }
        case Placement::Recorders:
            return {outputWidth - kRecorderShift, portHeight};
        case Placement::TestRow:
        case Placement::Others:
            break;
    }
    return {outputWidth, portHeight};
}

bool PlacedOnEveryRequest(Placement placement) {
    return placement == Placement::TopRow || placement == Placement::TestRow ||
           placement == Placement::Output;
}

void Place(const WindowKind& kind, QWidget* window) {
    QWidget* target = WindowFrame(kind.formName);
    if (target == nullptr) target = window;
    target->move(PlaceOf(kind));
}

// Sizes the frame of a window about to be shown so that it holds the whole window; returns the least size
// the frame may shrink to.
QSize SizeFrame(const WindowKind& kind, QWidget* window, QMdiSubWindow* frame) {
    // A layout that fixes its window's size does so when it is activated, which showing would do too late
    // for the frame: activated now, it gives the size the window keeps, at the fonts in use.
    window->ensurePolished();
    if (QLayout* layout = window->layout()) layout->activate();
    RefitFixedSize(window);
    const QMargins margins = frame->contentsMargins();
    const QSize border(margins.left() + margins.right(), margins.top() + margins.bottom());
    // A size set by the class grows where the controls need more room; a window the class did not size
    // opens at its preferred size.
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize()) + border;
    const QSize wanted = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    const QSize framed = (wanted + border).expandedTo(minimum);
    // A window with a fixed border, or one that lives for the whole run, keeps its size.
    if (kind.fixed || window->minimumSize() == window->maximumSize()) {
        frame->setFixedSize(framed);
        return framed;
    }
    frame->resize(framed);
    return minimum;
}

// Whether the windows of the client other than `frame` already reach beyond what it shows, so that its
// scroll bars are how the user gets to them.
bool ScrollsForOthers(const QMdiArea* host, const QMdiSubWindow* frame) {
    QRect others;
    for (const QMdiSubWindow* child : host->subWindowList())
        if (child != frame && child->isVisible()) others |= child->geometry();
    return !host->viewport()->rect().contains(others);
}

// Puts a framed window at its place and in view (see OpenWindow). It keeps its size, or shrinks towards
// `minimum` where the room at its place is smaller; in a client that scrolls already, where it stays at
// its place, it shrinks to no more than the client shows, so that its own scroll bars stay in reach.
void PlaceInView(const WindowKind& kind, QMdiSubWindow* frame, QSize minimum) {
    QMdiArea* host = Windows().host;
    QRect want(PlaceOf(kind), frame->size());
    if (Windows().makeRoom && !host->viewport()->rect().contains(want))
        Windows().makeRoom(QSize(want.right() + 1, want.bottom() + 1));
    const QRect view = host->viewport()->rect();
    if (!kind.fixed) {
        const bool scrolls = ScrollsForOthers(host, frame);
        const QSize room = scrolls ? view.size() : QSize(view.width() - want.x(), view.height() - want.y());
        want.setSize(want.size().boundedTo(room).expandedTo(minimum));
        if (!scrolls)
            want.moveTo(std::max(0, std::min(want.x(), view.width() - want.width())),
                        std::max(0, std::min(want.y(), view.height() - want.height())));
    }
    frame->resize(want.size());
    frame->move(want.topLeft());
}

}  // namespace

void RegisterWindowKind(WindowKind kind) {
    Registry& registry = Windows();
    if (kind.placement == Placement::TopRow && !registry.kinds.contains(kind.formName))
        registry.topRow.push_back(kind.formName);
    const std::string name = kind.formName;
    registry.kinds.insert_or_assign(name, std::move(kind));
}

void SetWindowHost(QMdiArea* host, MakeRoom makeRoom) {
    Windows().host = host;
    Windows().makeRoom = std::move(makeRoom);
}

QWidget* OpenedWindow(const std::string& formName) {
    auto it = Windows().kinds.find(formName);
    return it == Windows().kinds.end() ? nullptr : it->second.current();
}

QMdiSubWindow* WindowFrame(const std::string& formName) {
    QWidget* window = OpenedWindow(formName);
    return window != nullptr ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
}

QWidget* OpenWindow(const std::string& formName) {
    auto it = Windows().kinds.find(formName);
    if (it == Windows().kinds.end()) return nullptr;
    const WindowKind& kind = it->second;
    if (QWidget* open = kind.current()) {
        QMdiSubWindow* frame = WindowFrame(formName);
        if (frame != nullptr && Windows().host) Windows().host->setActiveSubWindow(frame);
        (frame != nullptr ? static_cast<QWidget*>(frame) : open)->raise();
        open->activateWindow();
        if (PlacedOnEveryRequest(kind.placement)) {
            if (frame != nullptr && Windows().host)
                PlaceInView(kind, frame, frame->size());
            else
                Place(kind, open);
        }
        return open;
    }
    QWidget* window = kind.create();
    kind.store(window);
    // A window freed by other means (its owner going away) must not leave its pointer set.
    QObject::connect(window, &QObject::destroyed, [name = kind.formName, window] { Forget(name, window); });
    if (QMdiArea* host = Windows().host) {
        auto* frame = new ChildFrame(kind.formName, kind.fixed);
        // A window that chose its border buttons keeps them in its frame.
        if (!kind.fixed && window->windowFlags().testFlag(Qt::CustomizeWindowHint))
            frame->setWindowFlags(Qt::SubWindow | (window->windowFlags() & ~Qt::WindowType_Mask));
        frame->setWidget(window);
        host->addSubWindow(frame);
        const QSize minimum = SizeFrame(kind, window, frame);
        frame->show();
        PlaceInView(kind, frame, minimum);
        return window;
    }
    if (!kind.fixed) {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->installEventFilter(new CloseWatch(kind.formName, window));
    }
    window->show();
    Place(kind, window);
    return window;
}

void CloseAllWindows() {
    for (auto& [name, kind] : Windows().kinds) {
        QWidget* window = kind.current();
        if (window == nullptr) continue;
        QWidget* frame = WindowFrame(name);
        Forget(name, window);
        delete (frame != nullptr ? frame : window);
    }
    Windows().host = nullptr;
    // It calls into the main window, which goes with the host.
    Windows().makeRoom = nullptr;
}
