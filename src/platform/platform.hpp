// What the game asks of the platform it runs on: its name, whether this is a development build,
// the process id, the user's command-line arguments, the system browser and the clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct Platform {
    virtual ~Platform() = default;
    // "Linux", "Windows", "Mac OS X", "Android", "iOS", ... as SDL names them; "Web" in the browser.
    virtual std::string name() const = 0;
    virtual bool dev_build() const = 0;
    virtual std::int64_t pid() const = 0;
    virtual const std::vector<std::string>& args() const = 0;
    virtual bool open_url(const std::string& url) = 0;
    virtual std::string clipboard() const = 0;
    virtual bool set_clipboard(const std::string& text) = 0;
};

// The running program, through SDL. The user's arguments are those after the program name; when a
// lone "--" is among them, only those after it, so a launcher can put its own options before it.
class SdlPlatform final : public Platform {
public:
    SdlPlatform(int argc, const char* const* argv);

    std::string name() const override;
    bool dev_build() const override;
    std::int64_t pid() const override;
    const std::vector<std::string>& args() const override { return args_; }
    bool open_url(const std::string& url) override;
    std::string clipboard() const override;
    bool set_clipboard(const std::string& text) override;

    static std::vector<std::string> user_args(int argc, const char* const* argv);

private:
    std::vector<std::string> args_;
};

}  // namespace velmora
