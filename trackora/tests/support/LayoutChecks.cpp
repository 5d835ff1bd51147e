#include "support/LayoutChecks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>

namespace {

int WidestLine(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// The width a line edit draws its text in, as the edit itself computes it before painting.
int EditTextRoom(const QLineEdit* edit) {
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.rect = edit->contentsRect();
    opt.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    opt.state |= QStyle::State_Sunken;
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    room = room.marginsRemoved(edit->textMargins());
    constexpr int kEditSideMargin = 2;  // the edit's own gap on each side of its text
    return room.width() - 2 * kEditSideMargin;
}

int ComboTextRoom(const QComboBox* combo) {
    if (combo->lineEdit() != nullptr) return EditTextRoom(combo->lineEdit());
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = false;
    return combo->style()
        ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo)
        .width();
}

QString Box(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// How far `inner` sticks out of `outer` on each side; "" when it lies inside.
QString Overhang(const QRect& inner, const QRect& outer, bool sidewaysOnly = false) {
    QStringList sides;
    const auto side = [&](const char* name, int by) {
        if (by > 0) sides << QStringLiteral("%1 %2 px").arg(QString::fromLatin1(name)).arg(by);
    };
    side("left", outer.x() - inner.x());
    side("right", (inner.x() + inner.width()) - (outer.x() + outer.width()));
    if (!sidewaysOnly) {
        side("top", outer.y() - inner.y());
        side("bottom", (inner.y() + inner.height()) - (outer.y() + outer.height()));
    }
    return sides.join(", ");
}

// The scroll area whose viewport `w` is, if it is one.
const QScrollArea* ViewportOf(const QWidget* w) {
    const auto* area = qobject_cast<const QScrollArea*>(w->parentWidget());
    return area != nullptr && area->viewport() == w ? area : nullptr;
}

}  // namespace

QString ControlPath(const QWidget* w) {
    QString path =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    for (const QWidget* p = w->parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty() && qobject_cast<const QMdiSubWindow*>(p) == nullptr)
            path = p->objectName() + "." + path;
    return path;
}

Faults TextMisfits(QWidget* window) {
    Faults found;
    auto report = [&](const QWidget* w, const QString& what, int need, int room) {
        if (need > room)
            found.push_back(QStringLiteral("%1 %2: needs %3 px, has %4")
                                .arg(ControlPath(w), what)
                                .arg(need)
                                .arg(room)
                                .toStdString());
    };
    auto shown = [&](const QWidget* w) { return w->isVisibleTo(window); };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!shown(label) || label->wordWrap() || label->text().isEmpty()) continue;
        const int margins = 2 * label->margin() + std::max(label->indent(), 0);
        report(label, "\"" + label->text() + "\"", WidestLine(label->fontMetrics(), label->text()),
               label->contentsRect().width() - margins);
    }
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (!shown(edit) || qobject_cast<QComboBox*>(edit->parentWidget()) != nullptr) continue;
        report(edit, "\"" + edit->text() + "\"", edit->fontMetrics().horizontalAdvance(edit->text()),
               EditTextRoom(edit));
    }
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        if (!shown(combo)) continue;
        // The user may pick any item, so the box must hold the longest of them and the text typed in.
        QString longest = combo->currentText();
        for (int i = 0; i < combo->count(); ++i)
            if (combo->fontMetrics().horizontalAdvance(combo->itemText(i)) >
                combo->fontMetrics().horizontalAdvance(longest))
                longest = combo->itemText(i);
        report(combo, "\"" + longest + "\"", combo->fontMetrics().horizontalAdvance(longest),
               ComboTextRoom(combo));
    }
    for (QAbstractButton* box : window->findChildren<QAbstractButton*>()) {
        if (!shown(box) ||
            (qobject_cast<QCheckBox*>(box) == nullptr && qobject_cast<QRadioButton*>(box) == nullptr))
            continue;
        report(box, "\"" + box->text() + "\"", box->sizeHint().width(), box->width());
    }
    for (QTableView* grid : window->findChildren<QTableView*>()) {
        if (!shown(grid)) continue;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (grid->isColumnHidden(c)) continue;
            const QString name = grid->model()->headerData(c, Qt::Horizontal).toString();
            const int need = std::max(static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c),
                                      grid->horizontalHeader()->sectionSizeHint(c));
            report(grid, "column " + name, need, grid->columnWidth(c));
        }
    }
    for (QScrollArea* scroll : window->findChildren<QScrollArea*>()) {
        if (shown(scroll) && scroll->horizontalScrollBar()->maximum() > 0)
            found.push_back((ControlPath(scroll) + " scrolls sideways").toStdString());
    }
    return found;
}

Faults BoxesOutOfView(QWidget* window) {
    const auto* frame = qobject_cast<const QMdiSubWindow*>(window->parentWidget());
    const QWidget* outermost = frame != nullptr ? static_cast<const QWidget*>(frame) : window;
    QList<QWidget*> controls = window->findChildren<QWidget*>();
    if (frame != nullptr) controls.prepend(window);
    Faults found;
    for (const QWidget* w : controls) {
        if (!w->isVisibleTo(outermost) || w->isWindow() || w->width() <= 0 || w->height() <= 0) continue;
        // A cut holder cuts what it holds: one line for the named controls and the holder, none for the
        // toolkit's own parts and the plain boxes that only arrange others.
        if (w->objectName().startsWith(QLatin1String("qt_")) ||
            (w->objectName().isEmpty() && w->metaObject() == &QWidget::staticMetaObject) ||
            qobject_cast<const QComboBox*>(w->parentWidget()) != nullptr)
            continue;
        // The box in the coordinates of each parent in turn, up to the window's top.
        QRect box(QPoint(0, 0), w->size());
        const QWidget* child = w;
        for (const QWidget* p = w->parentWidget(); p != nullptr; child = p, p = p->parentWidget()) {
            box.translate(child->pos());
            const QRect room = p == frame ? frame->contentsRect() : p->rect();
            const bool scrolled = ViewportOf(p) != nullptr;
            const QString out = Overhang(box, room, scrolled);
            if (!out.isEmpty()) {
                found.push_back(
                    QStringLiteral("%1 (%2) is cut by %3: %4")
                        .arg(ControlPath(w), Box(box), p == frame ? "its frame" : ControlPath(p), out)
                        .toStdString());
                break;
            }
            // What lies above or below a scroll area's viewport is in view once scrolled to; the parents
            // of the area see only the viewport's part.
            if (scrolled) {
                const int top = std::clamp(box.top(), room.top(), room.top() + room.height());
                const int bottom = std::clamp(box.top() + box.height(), top, room.top() + room.height());
                box = QRect(box.left(), top, box.width(), bottom - top);
            }
            if (p == outermost) break;
        }
    }
    return found;
}

Faults CutOnEveryPage(QWidget* window) {
    const auto check = [](QWidget* w) {
        Faults found = TextMisfits(w);
        for (std::string& cut : BoxesOutOfView(w)) found.push_back(std::move(cut));
        return found;
    };
    Faults found = check(window);
    for (QTabWidget* pages : window->findChildren<QTabWidget*>()) {
        if (!pages->isVisibleTo(window)) continue;
        const int was = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            if (i == was) continue;
            pages->setCurrentIndex(i);
            QApplication::processEvents();
            for (const std::string& fault : check(window))
                found.push_back(pages->tabText(i).toStdString() + ": " + fault);
        }
        pages->setCurrentIndex(was);
        QApplication::processEvents();
    }
    return found;
}

Faults FrameOutOfView(const QMdiArea* area, const QMdiSubWindow* frame, bool mayScroll) {
    const QWidget* viewport = area->viewport();
    QRect seen = viewport->rect();
    if (const QScreen* screen = area->screen()) {
        const QRect desktop = screen->availableGeometry();
        seen &= QRect(viewport->mapFromGlobal(desktop.topLeft()), desktop.size());
    }
    if (mayScroll) {
        const QScrollBar* h = area->horizontalScrollBar();
        const QScrollBar* v = area->verticalScrollBar();
        seen.adjust(-(h->value() - h->minimum()), -(v->value() - v->minimum()), h->maximum() - h->value(),
                    v->maximum() - v->value());
    }
    const QString out = Overhang(frame->geometry(), seen);
    if (out.isEmpty()) return {};
    return {QStringLiteral("frame %1 runs out of the visible MDI area %2: %3")
                .arg(Box(frame->geometry()), Box(seen), out)
                .toStdString()};
}
