#include "server/service_notify.hpp"

#include <systemd/sd-daemon.h>

namespace velmora::server {

void notify_ready(const std::string& status) {
    std::string message = "READY=1\nSTATUS=" + status;
    sd_notify(0, message.c_str());
}

void notify_stopping() { sd_notify(0, "STOPPING=1"); }

}  // namespace velmora::server
