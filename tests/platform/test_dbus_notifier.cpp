// The desktop notifier against a private dbus-daemon with a stand-in notification service on it:
// what a notice carries over the bus, a tag replacing its own notice, and silence, never a stall or
// a failure, without a bus or without a service.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dbus_notifier.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

const NotifierIdentity GAME{"苔湾", "org.example.velmora"};

// A session bus of the test's own, from the dbus-daemon of the system.
class PrivateBus {
public:
    PrivateBus() {
        if (access("/usr/bin/dbus-daemon", X_OK) != 0) return;
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            // Its complaints about limits it may not raise here are no part of any test.
            if (int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, 2);
            execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // The daemon prints its address once it listens.
        char buf[512];
        std::string line;
        ssize_t n = 0;
        while (line.find('\n') == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0) line.append(buf, static_cast<std::size_t>(n));
        close(out[0]);
        if (auto nl = line.find('\n'); nl != std::string::npos) address_ = line.substr(0, nl);
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// What the stand-in service was sent.
struct Received {
    std::string app_name, icon, summary, body;
    std::uint32_t replaces = 0;
    std::map<std::string, std::string> hints;
    std::int32_t timeout = 0;
};

// org.freedesktop.Notifications on the private bus: answers every Notify with the next id.
class NotificationService {
public:
    explicit NotificationService(const std::string& address) {
        if (sd_bus_new(&bus_) < 0) return;
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        if (sd_bus_start(bus_) < 0) return;
        sd_bus_add_filter(bus_, nullptr, &NotificationService::on_message, this);
        ok_ = sd_bus_request_name(bus_, "org.freedesktop.Notifications", 0) >= 0;
    }
    ~NotificationService() { sd_bus_flush_close_unref(bus_); }
    bool ok() const { return ok_; }
    void process() {
        for (int r = 1; r > 0;) r = sd_bus_process(bus_, nullptr);
    }
    std::vector<Received> received;

private:
    static int on_message(sd_bus_message* m, void* self, sd_bus_error*) {
        if (!sd_bus_message_is_method_call(m, "org.freedesktop.Notifications", "Notify")) return 0;
        auto* me = static_cast<NotificationService*>(self);
        Received r;
        const char *app, *icon, *summary, *body;
        if (sd_bus_message_read(m, "susss", &app, &r.replaces, &icon, &summary, &body) < 0) return 0;
        r.app_name = app, r.icon = icon, r.summary = summary, r.body = body;
        sd_bus_message_skip(m, "as");
        sd_bus_message_enter_container(m, 'a', "{sv}");
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char *key, *value;
            sd_bus_message_read(m, "s", &key);
            if (sd_bus_message_read(m, "v", "s", &value) >= 0) r.hints[key] = value;
            sd_bus_message_exit_container(m);
        }
        sd_bus_message_exit_container(m);
        sd_bus_message_read(m, "i", &r.timeout);
        me->received.push_back(r);
        const std::uint32_t id = r.replaces != 0 ? r.replaces : ++me->next_id_;
        sd_bus_reply_method_return(m, "u", id);
        return 1;
    }
    sd_bus* bus_ = nullptr;
    bool ok_ = false;
    std::uint32_t next_id_ = 40;
};

// Turns both ends until `done` holds or two seconds pass.
bool pump(DbusNotifier& n, NotificationService* service, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done() && std::chrono::steady_clock::now() < until) {
        n.update();
        if (service) service->process();
        usleep(2000);
    }
    return done();
}

class DbusNotifierTest : public ::testing::Test {
protected:
    PrivateBus bus;
    void SetUp() override {
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed (scripts/packages/game.apt)";
    }
};

TEST_F(DbusNotifierTest, ANoticeReachesTheServiceWithTheGamesIdentity) {
    NotificationService service(bus.address());
    ASSERT_TRUE(service.ok());
    DbusNotifier n(GAME, bus.address());
    ASSERT_TRUE(n.connected());
    ASSERT_TRUE(n.notify({"craft", "工坊完工", "木质浮台已经做好了"}));
    ASSERT_TRUE(pump(n, &service, [&] { return service.received.size() == 1 && n.waiting() == 0; }));
    const Received& r = service.received[0];
    EXPECT_EQ(r.app_name, "苔湾");
    EXPECT_EQ(r.summary, "工坊完工");
    EXPECT_EQ(r.body, "木质浮台已经做好了");
    EXPECT_EQ(r.replaces, 0u);
    EXPECT_EQ(r.icon, "org.example.velmora");
    EXPECT_EQ(r.hints.at("desktop-entry"), "org.example.velmora");
    EXPECT_EQ(r.timeout, -1) << "the service's own default";
}

TEST_F(DbusNotifierTest, ANoticeReplacesTheOneShownUnderItsTagOnly) {
    NotificationService service(bus.address());
    ASSERT_TRUE(service.ok());
    DbusNotifier n(GAME, bus.address());
    ASSERT_TRUE(n.notify({"craft", "工坊完工", "第一件"}));
    ASSERT_TRUE(pump(n, &service, [&] { return n.waiting() == 0; }));
    ASSERT_TRUE(n.notify({"craft", "工坊完工", "第二件"}));
    ASSERT_TRUE(n.notify({"friend", "好友申请", "有人想加你为好友"}));
    ASSERT_TRUE(pump(n, &service, [&] { return n.waiting() == 0; }));
    ASSERT_EQ(service.received.size(), 3u);
    EXPECT_EQ(service.received[1].replaces, 41u) << "the craft notice shown first";
    EXPECT_EQ(service.received[2].replaces, 0u) << "another tag is a notice of its own";
}

TEST_F(DbusNotifierTest, ABusWithoutANotificationServiceAnswersAndIsQuiet) {
    DbusNotifier n(GAME, bus.address());
    ASSERT_TRUE(n.connected());
    EXPECT_TRUE(n.notify({"reward", "奖励可领取", "去研究页看看"}));
    // The bus answers that no one serves the name; the call ends without a notice.
    EXPECT_TRUE(pump(n, nullptr, [&] { return n.waiting() == 0; }));
    // A service that comes later is used from then on.
    NotificationService service(bus.address());
    ASSERT_TRUE(service.ok());
    EXPECT_TRUE(n.notify({"reward", "奖励可领取", "去研究页看看"}));
    ASSERT_TRUE(pump(n, &service, [&] { return service.received.size() == 1 && n.waiting() == 0; }));
    EXPECT_EQ(service.received[0].replaces, 0u);
}

TEST(DbusNotifierWithoutBus, NothingIsShownAndNothingFails) {
    DbusNotifier given(GAME, "unix:path=/nonexistent/velmora-test-bus");
    EXPECT_FALSE(given.connected());
    EXPECT_FALSE(given.notify({"craft", "工坊完工", ""}));
    given.update();

    // No session bus in the environment at all, as on a console or in a service.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved_address = address ? address : "", saved_runtime = runtime ? runtime : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-test-bus", 1);
    setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
    {
        DbusNotifier user(GAME);
        EXPECT_FALSE(user.connected());
        EXPECT_FALSE(user.notify({"craft", "工坊完工", ""}));
        user.update();
    }
    auto restore = [](const char* name, const char* was, const std::string& value) {
        if (was) setenv(name, value.c_str(), 1);
        else unsetenv(name);
    };
    restore("DBUS_SESSION_BUS_ADDRESS", address, saved_address);
    restore("XDG_RUNTIME_DIR", runtime, saved_runtime);
}

}  // namespace
}  // namespace velmora
