// The audio input without a capture device, or on a system without audio capture (Windows):
// it loads, says why, and its outputs stay at 0.

#include <filesystem>

#include "devices_fixture.h"
#include "in_wavein.h"

namespace fwdev_test {
namespace {

using namespace std::chrono_literals;

TEST_F(DeviceTest, WithoutACaptureDeviceTheAudioInputRunsOnZeros) {
#ifdef _WIN32
    const wavein::Source expected = wavein::Source::NoCapture;
#else
    if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound devices";
    unsetenv("FLAREWAVE_WAVEIN_FILE");
    const wavein::Source expected = wavein::Source::None;
#endif
    auto start = std::chrono::steady_clock::now();
    fw::TModule& in = Add("in_wavein.dll", ",4096");
    for (int pass = 0; pass < 50; ++pass)
        for (int o = 1; o <= 5; ++o) ASSERT_EQ(Out(in, o), 0);
    const auto& w = *static_cast<const wavein::WaveIn*>(in.Rec()->Data);
    EXPECT_TRUE(WaitFor([&] { return w.source.load() == expected; }, 1s)) << int(w.source.load());
    for (int o = 1; o <= 5; ++o) EXPECT_EQ(Out(in, o), 0);
    desktop->DestroyModule(in);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

} // namespace
} // namespace fwdev_test
