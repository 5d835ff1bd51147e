#include "platform/service_account.h"

#include <pwd.h>

#include <vector>

namespace geolumen {

std::optional<uid_t> ServiceUserId() {
    // Enough for any passwd entry; a longer one (ERANGE) is not the account the sysusers entry makes.
    std::vector<char> buffer(16 * 1024);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r(kServiceUserName, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    // Root is trusted already; an account of that name with uid 0 adds nothing.
    if (found->pw_uid == 0) return std::nullopt;
    return found->pw_uid;
}

}  // namespace geolumen
