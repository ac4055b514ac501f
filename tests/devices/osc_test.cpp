// The OSC input on loopback: messages sent with liblo to the module's port reach its outputs.

#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "devices_fixture.h"

namespace fwdev_test {
namespace {

using namespace std::chrono_literals;
using OscTest = DeviceTest;

// A UDP port nobody uses at this moment.
int FreePort() {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

struct Sender {
    lo_address to;
    explicit Sender(int port) : to(lo_address_new("127.0.0.1", std::to_string(port).c_str())) {}
    ~Sender() { lo_address_free(to); }
};

TEST_F(OscTest, NumbersSentToAnAddressReachItsOutputScaledAndClamped) {
    int port = FreePort();
    std::string text = "port=" + std::to_string(port) + ";low=0;high=127;1=/mix/a;2=/mix/b;3=/mix/b;4=/toggle";
    fw::TModule& osc = Add("in_osc.dll", text.c_str());
    Sender send(port);
    for (int o = 1; o <= 8; ++o) EXPECT_EQ(Out(osc, o), 0);

    struct Case {
        std::function<void()> send;
        int output;
        int level;
    };
    const Case cases[] = {
        {[&] { lo_send(send.to, "/mix/a", "f", 63.5f); }, 1, 2560},
        {[&] { lo_send(send.to, "/mix/a", "i", 127); }, 1, 5119},
        {[&] { lo_send(send.to, "/mix/a", "i", 500); }, 1, 5119},    // above the range: full
        {[&] { lo_send(send.to, "/mix/a", "d", -3.0); }, 1, 0},      // below: nothing
        {[&] { lo_send(send.to, "/mix/b", "h", int64_t{127}); }, 2, 5119}, // two outputs on one address
        {[&] { lo_send(send.to, "/mix/b", "h", int64_t{127}); }, 3, 5119},
        {[&] { lo_send(send.to, "/toggle", "T"); }, 4, 5119},
        {[&] { lo_send(send.to, "/mix/a", "fs", 12.7f, "extra"); }, 1, 512}, // the first argument counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("output " + std::to_string(c.output) + " to " + std::to_string(c.level));
        c.send();
        EXPECT_TRUE(WaitFor([&] { return Out(osc, c.output) == c.level; }, 3s)) << "got " << Out(osc, c.output);
    }
    // Neither a text, nor an address no output listens to, nor a message without arguments
    // moves anything; a marker sent after them shows they have been handled.
    lo_send(send.to, "/mix/a", "s", "loud");
    lo_send(send.to, "/mix/c", "f", 100.0f);
    lo_send(send.to, "/mix/a", "");
    lo_send(send.to, "/toggle", "F");
    ASSERT_TRUE(WaitFor([&] { return Out(osc, 4) == 0; }, 3s));
    EXPECT_EQ(Out(osc, 1), 512);
    EXPECT_EQ(Out(osc, 2), 5119);
    EXPECT_EQ(Out(osc, 5), 0);
}

TEST_F(OscTest, OpeningOtherSettingsMovesThePortAndABusyPortLeavesTheOutputsAtZero) {
    int first = FreePort();
    std::string text = "port=" + std::to_string(first) + ";1=/x";
    fw::TModule& osc = Add("in_osc.dll", text.c_str());
    int second = FreePort();
    std::string moved = "port=" + std::to_string(second) + ";low=0;high=10;1=/x";
    osc.OpenSettings(moved);
    Sender old(first), now(second);
    lo_send(old.to, "/x", "f", 10.0f);
    lo_send(now.to, "/x", "f", 5.0f);
    EXPECT_TRUE(WaitFor([&] { return Out(osc, 1) == 2560; }, 3s)) << "got " << Out(osc, 1);

    // A second module on the same port cannot have it: it runs on zeros, and the first one
    // goes on receiving.
    fw::TModule& busy = Add("in_osc.dll", moved.c_str());
    lo_send(now.to, "/x", "f", 10.0f);
    EXPECT_TRUE(WaitFor([&] { return Out(osc, 1) == 5119; }, 3s));
    EXPECT_EQ(Out(busy, 1), 0);
    EXPECT_EQ(busy.SaveSettings(), osc.SaveSettings());
}

} // namespace
} // namespace fwdev_test
