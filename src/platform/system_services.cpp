#include "platform/system_services.hpp"

#include "platform/curl_transport.hpp"

namespace velmora {

std::shared_ptr<Files> user_files() {
    return std::make_shared<DiskFiles>(user_data_dir());
}

std::shared_ptr<Transport> system_transport() {
    return std::make_shared<CurlTransport>();
}

const char* packaged_ambient_clip() {
    return "assets/stream.wav";
}

bool background_saves() {
    return true;
}

std::string home_endpoint() {
    return {};
}

}  // namespace velmora
