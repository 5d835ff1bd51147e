// A window with a fixed border keeps the size it was drawn at, or a larger one where its controls,
// measured at the fonts in use, need more room. A window is built on its own and measured then; once it
// sits in an MDI frame its layout keeps the smaller margins of a child, so the window opener measures it
// again there (RefitFixedSize) before it makes the frame around it.
#pragma once

#include <QVariant>
#include <QWidget>

inline constexpr char kDrawnSizeProperty[] = "trackoraDrawnSize";

// Fixes the window at `drawn` or larger. Call once its layout is complete.
inline void FixSizeAtLeast(QWidget* window, QSize drawn) {
    window->setProperty(kDrawnSizeProperty, drawn);
    window->setFixedSize(drawn.expandedTo(window->minimumSizeHint()));
}

// Fixes a window that FixSizeAtLeast fixed again, for its controls as they measure now; leaves any other
// window as it is.
inline void RefitFixedSize(QWidget* window) {
    const QVariant drawn = window->property(kDrawnSizeProperty);
    if (drawn.isValid()) window->setFixedSize(drawn.toSize().expandedTo(window->minimumSizeHint()));
}
