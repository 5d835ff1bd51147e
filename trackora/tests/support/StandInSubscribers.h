// Subscribers that stand in for windows in tests of the reply rows and the dispatcher.
#pragma once

#include <functional>

#include "link/ReplySubscribers.h"

// Subscribers that stand in for windows: each kind subscribed through one of these is owned by it and
// goes with it.
class StandInSubscribers {
  public:
    StandInSubscribers() = default;
    StandInSubscribers(const StandInSubscribers&) = delete;
    StandInSubscribers& operator=(const StandInSubscribers&) = delete;
    ~StandInSubscribers() { Clear(); }
    void Subscribe(ReplyKind kind, std::function<void()> show) {
        SetReplySubscriber(kind, this,
                           [show = std::move(show)](const TReplyRecord&, ReplyFields) { show(); });
    }
    // As closing their windows does.
    void Clear() { UnsubscribeReplies(this); }
};
