#include "host/service_notify.h"

#include <systemd/sd-daemon.h>

namespace geolumen::host {

// The manager's socket is kept in the environment (0): the host starts no child that could take it over,
// and a manager that is gone or refuses the message costs the host nothing, so the result is not looked at.
void NotifyReady(const std::string& status) { (void)sd_notify(0, ("READY=1\nSTATUS=" + status).c_str()); }

void NotifyStopping() { (void)sd_notify(0, "STOPPING=1"); }

}  // namespace geolumen::host
