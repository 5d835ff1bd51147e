#pragma once
// What the host tells a service manager about its life: ready once its sockets take clients, stopping once
// it begins to remove its device. A host started by hand has no NOTIFY_SOCKET, and then nothing is sent.
#include <string>

namespace geolumen::host {

// Ready: a client started from now on finds the sockets. `status` is the line a service manager shows.
void NotifyReady(const std::string& status);
// Stopping: the device is being removed and the sockets go.
void NotifyStopping();

}  // namespace geolumen::host
