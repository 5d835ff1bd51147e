#pragma once
// The system user that the installed service runs the driver host as (made by the sysusers entry, with a
// group of the same name). A client trusts the folders of that user as it trusts root's: only root can
// make the account, and the service manager gives it the host's run directory.
#include <sys/types.h>

#include <optional>

namespace geolumen {

inline constexpr const char* kServiceUserName = "geolumen";

// The service user's uid; nothing when the machine has no such user (the service is not installed).
[[nodiscard]] std::optional<uid_t> ServiceUserId();

}  // namespace geolumen
