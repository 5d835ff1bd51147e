// How a window subscribes to the kinds of reply it shows: one call per kind, with its own member
// function, tied to the window's life. The subscription calls the member only while the window exists
// and goes when the window is destroyed (or closed: the window opener unsubscribes it then), unless a
// newer window has subscribed to the kind meanwhile (a window freed after the user opened its successor
// must not take the successor's subscription with it).
#pragma once

#include <QObject>
#include <QPointer>

#include "link/ReplySubscribers.h"

namespace reply_inputs_detail {
// The owner under which a window's subscriptions are kept: its QObject, as the opener names it too.
inline const void* OwnerOf(const QObject* window) { return window; }

inline void UnsubscribeWhenDestroyed(QObject* window) {
    // Connected once per kind; unsubscribing twice is harmless.
    QObject::connect(window, &QObject::destroyed, [owner = OwnerOf(window)] { UnsubscribeReplies(owner); });
}
}  // namespace reply_inputs_detail

// The window's member gets the reply as dispatched and what its decoder set.
template <class W>
void SubscribeReply(W* window, ReplyKind kind, void (W::*show)(const TReplyRecord&, ReplyFields)) {
    SetReplySubscriber(kind, reply_inputs_detail::OwnerOf(window),
                       [w = QPointer<W>(window), show](const TReplyRecord& reply, ReplyFields set) {
                           if (w) (w.data()->*show)(reply, set);
                       });
    reply_inputs_detail::UnsubscribeWhenDestroyed(window);
}

// A member without parameters reads the shared records itself: ReplyRecord, which is what the output
// window dispatches, and what the decoder wrote into SysRunInfo or GpsInfoManage.
template <class W>
void SubscribeReply(W* window, ReplyKind kind, void (W::*show)()) {
    SetReplySubscriber(kind, reply_inputs_detail::OwnerOf(window),
                       [w = QPointer<W>(window), show](const TReplyRecord&, ReplyFields) {
                           if (w) (w.data()->*show)();
                       });
    reply_inputs_detail::UnsubscribeWhenDestroyed(window);
}
