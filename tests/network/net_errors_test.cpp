// Socket errors: the loopback interface of a network namespace of the test's own (see
// CMakeLists.txt) goes down and comes up again.

#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "net_fixture.h"

namespace {

using namespace fwnet_test;

// Inside a network namespace of its own (see CMakeLists.txt): with the loopback interface down
// every send fails; that is told once, the pass goes on, and once the interface is up the
// packets arrive and the recovery is told.
TEST(NetSendErrors, ReportedOnceAndRetried) {
    if (!std::getenv("FW_NET_NAMESPACE")) GTEST_SKIP() << "runs only in a network namespace of its own";
    Plugin artnet("out_artnet.dll");
    ASSERT_TRUE(artnet.Loaded());
    fflush(stderr);
    char logName[] = "/tmp/fw-net-stderr-XXXXXX";
    int log = mkstemp(logName);
    int saved = dup(2);
    dup2(log, 2);

    Receiver receiver(true); // lo is down and has no address yet
    TModuleRecord* rec = artnet.create(reinterpret_cast<void*>(1));
    artnet.open(rec, ("target=" + receiver.Target() + ";universe=1;first=1;channels=1;rate=40").c_str());
    const auto start = Clock::now();
    while (Clock::now() - start < 300ms) {
        artnet.Send(rec, 1, static_cast<FwValue>((Clock::now() - start).count() & 1 ? 5119 : 0));
        std::this_thread::sleep_for(2ms);
    }
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    int control = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(ioctl(control, SIOCGIFFLAGS, &request), 0);
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    ASSERT_EQ(ioctl(control, SIOCSIFFLAGS, &request), 0);
    close(control);
    artnet.Send(rec, 1, 2560);
    auto packet = receiver.Until([](const std::vector<uint8_t>& p) { return ArtChannel(p, 1) == 128; });
    artnet.destroy(rec);

    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(logName);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    close(log);
    unlink(logName);
    ASSERT_TRUE(packet);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Art-Net: universe 0:0:1 to " + receiver.Target() + ": "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("(retrying)"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Art-Net: universe 0:0:1 to " + receiver.Target() + ": sending again");
}

} // namespace
