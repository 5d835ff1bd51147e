#include "link/ReplySubscribers.h"

#include <array>

namespace {

struct Subscriber {
    ReplyShow show;
    const void* owner = nullptr;
};

std::array<Subscriber, kReplyKindCount>& Subscribers() {
    static std::array<Subscriber, kReplyKindCount> subscribers;
    return subscribers;
}

}  // namespace

void SetReplySubscriber(ReplyKind kind, const void* owner, ReplyShow show) {
    if (kind == ReplyKind::None) return;  // nothing publishes it
    Subscribers()[static_cast<size_t>(kind)] = {std::move(show), owner};
}

void UnsubscribeReplies(const void* owner) {
    if (owner == nullptr) return;
    for (Subscriber& subscriber : Subscribers())
        if (subscriber.owner == owner) subscriber = {};
}

bool PublishReply(ReplyKind kind, const TReplyRecord& reply, ReplyFields set) {
    if (kind == ReplyKind::None) return false;
    const Subscriber& subscriber = Subscribers()[static_cast<size_t>(kind)];
    if (!subscriber.show) return false;
    // Copy first: a subscriber may close its own window and so unsubscribe.
    const ReplyShow show = subscriber.show;
    show(reply, set);
    return true;
}
