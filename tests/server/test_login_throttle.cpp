// Login throttling that no one can turn against an account's owner: a device that signed in before
// proves it and has a budget of its own, the owner's right passwords never use up a budget, and a
// refused attempt leaves nothing behind in the database.
#include <algorithm>
#include <atomic>
#include <thread>

#include "server/texts.hpp"
#include "server_fixture.hpp"

namespace velmora::server::testing {
namespace {

json credentials(const std::string& handle, const std::string& password, const std::string& device = "") {
    json j = json::object();
    j["handle"] = handle;
    j["password"] = password;
    if (!device.empty()) j["device"] = device;
    return j;
}

// Each test client names its own address through the proxy the server trusts.
class LoginThrottle : public ServerTest {
protected:
    void tweak(Config& c) override {
        c.trusted_proxies = TrustedProxies("127.0.0.0/8");
        c.threads = 32;
    }
    Answer login_from(const std::string& address, const json& body) {
        auto r = s().client().Post("/account/login", {{"X-Forwarded-For", address}}, body.dump(), "application/json");
        Answer a;
        if (r) {
            a.status = r->status;
            a.raw = r->body;
            a.body = json::parse(r->body, nullptr, false);
        }
        return a;
    }
    // Registers `handle` and signs in once from the owner's address: the device proof it keeps.
    std::string owner_device(const std::string& handle) {
        s().join(handle, "correct-horse");
        Answer first = login_from(OWNER, credentials(handle, "correct-horse"));
        EXPECT_EQ(first.status, 200) << first.raw;
        std::string device = as_text(first.body["device"]);
        EXPECT_EQ(device.size(), 64u);
        return device;
    }
    std::int64_t rows(const std::string& table) { return s().sql("SELECT COUNT(*) FROM " + table).int64(0, 0); }

    static constexpr const char* OWNER = "198.51.100.7";
    static constexpr const char* ATTACKER = "203.0.113.5";
};

TEST_P(LoginThrottle, GuessesFromElsewhereNeverRefuseTheOwnersDevice) {
    const std::string device = owner_device("owner");
    // The attacker uses up the handle's budget for unknown devices and keeps renewing the lock.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(login_from(ATTACKER, credentials("owner", "guess-" + std::to_string(i))).status, 401);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(login_from(ATTACKER, credentials("owner", "guess-" + std::to_string(i))).status, 429);
    // The owner's device passes, with the same proof back; without it the owner counts as unknown.
    Answer mine = login_from(OWNER, credentials("owner", "correct-horse", device));
    EXPECT_EQ(mine.status, 200) << mine.raw;
    EXPECT_EQ(as_text(mine.body["device"]), device);
    EXPECT_EQ(login_from(OWNER, credentials("owner", "correct-horse")).status, 429);
    // A proof stolen for another account, or made up, is no proof for this one.
    const std::string other = owner_device("bystander");
    EXPECT_EQ(login_from(ATTACKER, credentials("owner", "correct-horse", other)).status, 429);
    EXPECT_EQ(login_from(ATTACKER, credentials("owner", "correct-horse", std::string(64, 'a'))).status, 429);
    // The device's own failures lock only the device.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(login_from(OWNER, credentials("owner", "typo-" + std::to_string(i), device)).status, 401);
    EXPECT_EQ(login_from(OWNER, credentials("owner", "typo-4", device)).status, 429);
    EXPECT_EQ(login_from(OWNER, credentials("owner", "correct-horse", device)).status, 429);
    EXPECT_EQ(login_from(OWNER, credentials("bystander", "correct-horse", other)).status, 200);
}

TEST_P(LoginThrottle, AnAddressThatLockedItselfStillLetsAKnownDeviceIn) {
    const std::string device = owner_device("shared_flat");
    // Twenty names guessed from the owner's own address (a shared flat, a carrier's NAT).
    for (int i = 0; i < 19; ++i) EXPECT_EQ(login_from(OWNER, credentials("nobody" + std::to_string(i), "whatever-1")).status, 401);
    EXPECT_EQ(login_from(OWNER, credentials("nobody19", "whatever-1")).status, 429);
    EXPECT_EQ(login_from(OWNER, credentials("shared_flat", "correct-horse")).status, 429);
    EXPECT_EQ(login_from(OWNER, credentials("shared_flat", "correct-horse", device)).status, 200);
}

TEST_P(LoginThrottle, TheOwnersParallelRightLoginsNeverLockTheAccount) {
    const std::string device = owner_device("eager");
    for (bool with_device : {true, false}) {
        std::vector<std::thread> threads;
        std::atomic<int> ok{0}, refused{0};
        for (int i = 0; i < 12; ++i)
            threads.emplace_back([&] {
                Answer a = login_from(OWNER, credentials("eager", "correct-horse", with_device ? device : ""));
                (a.status == 200 ? ok : refused)++;
            });
        for (auto& t : threads) t.join();
        EXPECT_GE(ok.load(), 1) << with_device;
        // Past the burst the account is not locked: the next right password is let in.
        EXPECT_EQ(login_from(OWNER, credentials("eager", "correct-horse", with_device ? device : "")).status, 200) << with_device;
    }
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM login_locks WHERE locked_until > 0").int64(0, 0), 0);
}

TEST_P(LoginThrottle, ARefusedAttemptWritesNothing) {
    for (int i = 0; i < 20; ++i) login_from(ATTACKER, credentials("probe" + std::to_string(i), "whatever-1"));
    ASSERT_EQ(login_from(ATTACKER, credentials("probe20", "whatever-1")).status, 429);
    const std::int64_t locks = rows("login_locks"), events = rows("throttle_events");
    // A locked-out address trying name after name.
    for (int i = 100; i < 160; ++i) EXPECT_EQ(login_from(ATTACKER, credentials("probe" + std::to_string(i), "whatever-1")).status, 429);
    EXPECT_EQ(rows("login_locks"), locks);
    EXPECT_EQ(rows("throttle_events"), events);
}

TEST_P(LoginThrottle, AnIpv6SubscribersWholeNetworkIsOneAddress) {
    // Twenty guesses from twenty addresses of one /64 lock that /64, not another.
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(login_from("2001:db8:1:2::" + std::to_string(i + 1), credentials("v6_" + std::to_string(i), "whatever-1")).status, 401);
    EXPECT_EQ(login_from("2001:db8:1:2:ffff::1", credentials("v6_19", "whatever-1")).status, 429);
    EXPECT_EQ(login_from("2001:db8:1:2::abcd", credentials("v6_20", "whatever-1")).status, 429);
    EXPECT_EQ(login_from("2001:db8:1:3::1", credentials("v6_21", "whatever-1")).status, 401);
}

VELMORA_BACKENDS(LoginThrottle);

}  // namespace
}  // namespace velmora::server::testing
