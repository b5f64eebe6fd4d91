// Telling the service manager how the server is doing, through systemd's sd_notify. Each call does
// nothing when no service manager is listening (NOTIFY_SOCKET unset), so a server started by hand
// or by the tests behaves as before.
#pragma once

#include <string>

namespace velmora::server {

// Once the database is open and the port is bound: a Type=notify unit counts as started from here.
void notify_ready(const std::string& status);
// At the start of a clean stop.
void notify_stopping();

}  // namespace velmora::server
