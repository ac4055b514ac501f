// The OSC input on loopback: messages sent with liblo to the module's port reach its outputs;
// where it listens and whom it hears, as chosen; bundles at once whatever their time tag.

#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <sstream>

#include "devices_fixture.h"
#include "../common/free_port.h"

namespace fwdev_test {
namespace {

using namespace std::chrono_literals;
using OscTest = DeviceTest;


struct Sender {
    lo_address to;
    explicit Sender(int port, const char* host = "127.0.0.1") : to(lo_address_new(host, std::to_string(port).c_str())) {}
    ~Sender() { lo_address_free(to); }
};

// A message with one float sent from a loopback address of our choosing (127.0.0.0/8 is all
// this machine's), which liblo's senders cannot choose.
void SendFrom(const char* from, const char* to, int port, const char* path, float value) {
    lo_message m = lo_message_new();
    lo_message_add_float(m, value);
    size_t size = 0;
    void* data = lo_message_serialise(m, path, nullptr, &size);
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from, &a.sin_addr);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << from;
    inet_pton(AF_INET, to, &a.sin_addr);
    a.sin_port = htons(static_cast<uint16_t>(port));
    EXPECT_EQ(sendto(s, data, size, 0, reinterpret_cast<sockaddr*>(&a), sizeof a), static_cast<ssize_t>(size));
    close(s);
    free(data);
    lo_message_free(m);
}

// The local addresses that `ss` shows UDP sockets bound to on the port.
std::vector<std::string> BoundAddresses(int port) {
    std::vector<std::string> found;
    FILE* ss = popen("ss -Hnlu 2>/dev/null", "r");
    if (!ss) return found;
    char line[512];
    while (fgets(line, sizeof line, ss)) {
        std::istringstream fields(line);
        std::string state, received, sent, local;
        fields >> state >> received >> sent >> local;
        size_t colon = local.rfind(':');
        if (colon != std::string::npos && local.substr(colon + 1) == std::to_string(port))
            found.push_back(local.substr(0, colon));
    }
    pclose(ss);
    return found;
}

bool HaveSs() { return system("ss -Hnlu >/dev/null 2>&1") == 0; }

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
        {[&] { lo_send(send.to, "/mix/a", "h", std::numeric_limits<int64_t>::max()); }, 1, 5119}, // far above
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
    // Neither a text, nor NaN, nor an address no output listens to, nor a message without
    // arguments moves anything; a marker sent after them shows they have been handled.
    lo_send(send.to, "/mix/a", "s", "loud");
    lo_send(send.to, "/mix/a", "d", std::numeric_limits<double>::quiet_NaN());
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

TEST_F(OscTest, ValuesFarOutsideTheRangeGiveItsEnds) {
    int port = FreePort();
    std::string head = "port=" + std::to_string(port) + ";listen=local;1=/v;2=/marker";
    fw::TModule& osc = Add("in_osc.dll", head.c_str());
    Sender send(port);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double low, high, value;
        int level;
    };
    const Case cases[] = {
        {0, 1, 1e16, 5119},  {0, 1, -1e16, 0},        {0, 1, inf, 5119},      {0, 1, -inf, 0},
        {1, 0, 1e16, 0},     {1, 0, -1e16, 5119}, // a range the other way round
        {-1.5e308, 1.5e308, 1.5e308, 5119}, {-1.5e308, 1.5e308, -1.5e308, 0}, // the widest range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " for " + std::to_string(c.low) + ".." + std::to_string(c.high));
        osc.OpenSettings(head + ";low=" + std::to_string(c.low) + ";high=" + std::to_string(c.high));
        lo_send(send.to, "/v", "d", c.low / 2 + c.high / 2); // the middle first, so the case shows
        ASSERT_TRUE(WaitFor([&] { return Out(osc, 1) == 2560; }, 3s)) << "got " << Out(osc, 1);
        lo_send(send.to, "/v", "d", c.value);
        EXPECT_TRUE(WaitFor([&] { return Out(osc, 1) == c.level; }, 3s)) << "got " << Out(osc, 1);
    }
}

TEST_F(OscTest, ABundleForTheFutureIsDispatchedAtOnce) {
    int port = FreePort();
    std::string text = "port=" + std::to_string(port) + ";listen=local;1=/a;2=/b";
    fw::TModule& osc = Add("in_osc.dll", text.c_str());
    Sender send(port);
    lo_timetag later;
    lo_timetag_now(&later);
    later.sec += 3600; // an hour on: liblo's queue would hold it that long, and every other
    lo_bundle bundle = lo_bundle_new(later);
    lo_message a = lo_message_new(), b = lo_message_new();
    lo_message_add_float(a, 1.0f);
    lo_message_add_float(b, 0.5f);
    lo_bundle_add_message(bundle, "/a", a);
    lo_bundle_add_message(bundle, "/b", b);
    lo_send_bundle(send.to, bundle);
    EXPECT_TRUE(WaitFor([&] { return Out(osc, 1) == 5119 && Out(osc, 2) == 2560; }, 3s))
        << Out(osc, 1) << ", " << Out(osc, 2);
    lo_bundle_free_recursive(bundle);
}

TEST_F(OscTest, ASenderNotOnTheListChangesNothing) {
    for (const char* listen : {"all", "local"}) { // all: IPv4 senders reach a socket of both kinds
        SCOPED_TRACE(listen);
        int port = FreePort();
        std::string text = "port=" + std::to_string(port) + ";listen=" + listen + ";allow=127.0.0.2, 10.1.1.1;1=/a;2=/b";
        fw::TModule& osc = Add("in_osc.dll", text.c_str());
        SendFrom("127.0.0.3", "127.0.0.1", port, "/a", 1.0f);
        SendFrom("127.0.0.2", "127.0.0.1", port, "/b", 1.0f); // after the first: when it is in, so is that
        ASSERT_TRUE(WaitFor([&] { return Out(osc, 2) == 5119; }, 3s)) << "an allowed sender was not heard";
        EXPECT_EQ(Out(osc, 1), 0);
        SendFrom("127.0.0.2", "127.0.0.1", port, "/a", 0.5f);
        EXPECT_TRUE(WaitFor([&] { return Out(osc, 1) == 2560; }, 3s)) << "got " << Out(osc, 1);
        desktop->DestroyModule(osc);
    }
}

TEST_F(OscTest, ThePortIsBoundWhereChosenAndNowhereElse) {
    if (!HaveSs()) GTEST_SKIP() << "no ss (iproute2) on this machine";
    struct Case {
        const char* listen;
        std::vector<std::string> bound; // what ss may show; one of them
    };
    const Case cases[] = {
        {"local", {"127.0.0.1"}},
        {"127.0.0.2", {"127.0.0.2"}},
        {"all", {"*", "0.0.0.0", "[::]"}},
        {"192.0.2.1", {}}, // an address of no machine here: nothing is bound, nothing received
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listen);
        int port = FreePort();
        std::string text = "port=" + std::to_string(port) + ";listen=" + c.listen + ";1=/a";
        fw::TModule& osc = Add("in_osc.dll", text.c_str());
        std::vector<std::string> bound = BoundAddresses(port);
        if (c.bound.empty()) {
            EXPECT_TRUE(bound.empty()) << bound.front();
        } else {
            ASSERT_EQ(bound.size(), 1u);
            EXPECT_NE(std::find(c.bound.begin(), c.bound.end(), bound[0]), c.bound.end()) << bound[0];
        }
        EXPECT_NE(osc.SaveSettings().find(std::string(";listen=") + c.listen + ";"), std::string::npos)
            << osc.SaveSettings();
        desktop->DestroyModule(osc);
    }

    // Bound to 127.0.0.2, the port hears nothing sent to 127.0.0.1.
    int port = FreePort();
    std::string text = "port=" + std::to_string(port) + ";listen=127.0.0.2;1=/a;2=/b";
    fw::TModule& osc = Add("in_osc.dll", text.c_str());
    Sender other(port, "127.0.0.1"), chosen(port, "127.0.0.2");
    lo_send(other.to, "/a", "f", 1.0f);
    lo_send(chosen.to, "/b", "f", 1.0f);
    ASSERT_TRUE(WaitFor([&] { return Out(osc, 2) == 5119; }, 3s));
    EXPECT_EQ(Out(osc, 1), 0);
}

} // namespace
} // namespace fwdev_test
