// The audio input's analysis from generated sound: a tone gives its band, a click train beats
// at its rate; and the module reading a generated file in place of the capture device.

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "audio_analysis.h"
#include "devices_fixture.h"

namespace fwdev_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
constexpr int Rate = 44100;

std::vector<float> Tone(double hz, double seconds, float amplitude = 0.5f) {
    std::vector<float> s(static_cast<size_t>(seconds * Rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * double(i) / Rate));
    return s;
}

// Short decaying bursts of a 2 kHz tone, the first after 0.1 s.
std::vector<float> Clicks(double perSecond, double seconds) {
    std::vector<float> s(static_cast<size_t>(seconds * Rate), 0.0f);
    const size_t every = static_cast<size_t>(Rate / perSecond), length = Rate / 100;
    for (size_t start = Rate / 10; start + length < s.size(); start += every)
        for (size_t i = 0; i < length; ++i)
            s[start + i] = 0.8f * static_cast<float>(std::exp(-double(i) / 80.0) * std::sin(2 * M_PI * 2000 * double(i) / Rate));
    return s;
}

struct Peaks {
    fwdev::AudioLevels max;
    uint32_t beats = 0;
};

// Peak levels over the second half (once the filters and the decay have settled).
Peaks Analyse(const std::vector<float>& s, double gain = 1.0, double decay = 0.3) {
    fwdev::Analyser a(Rate);
    a.SetGain(gain);
    a.SetDecay(decay);
    Peaks p;
    size_t fed = 0;
    for (size_t at = 0; at < s.size(); at += 1024) {
        size_t n = std::min<size_t>(1024, s.size() - at);
        a.Feed(s.data() + at, n, [&](const fwdev::AudioLevels& l) {
            if (fed > s.size() / 2) {
                p.max.level = std::max(p.max.level, l.level);
                p.max.bass = std::max(p.max.bass, l.bass);
                p.max.mid = std::max(p.max.mid, l.mid);
                p.max.treble = std::max(p.max.treble, l.treble);
            }
        });
        fed += n;
    }
    p.beats = a.Beats();
    return p;
}

TEST(AudioAnalysis, ATonesLevelShowsInItsOwnBand) {
    struct Case {
        double hz;
        int band; // 0 bass, 1 mid, 2 treble
    };
    for (Case c : {Case{80, 0}, Case{150, 0}, Case{1000, 1}, Case{2000, 1}, Case{8000, 2}, Case{12000, 2}}) {
        SCOPED_TRACE(std::to_string(c.hz) + " Hz");
        Peaks p = Analyse(Tone(c.hz, 1.0));
        float bands[3] = {p.max.bass, p.max.mid, p.max.treble};
        EXPECT_NEAR(p.max.level, 0.5f, 0.02f); // half scale
        EXPECT_GT(bands[c.band], 0.4f);
        for (int b = 0; b < 3; ++b) {
            if (b != c.band) {
                EXPECT_LT(bands[b], 0.1f) << "band " << b;
            }
        }
        EXPECT_EQ(p.beats, 1u); // the tone's start, and no more while it holds
    }
}

TEST(AudioAnalysis, AClickTrainGivesABeatPerClick) {
    for (double rate : {1.0, 2.0, 3.0, 4.0}) {
        SCOPED_TRACE(std::to_string(rate) + " clicks a second");
        std::vector<float> s = Clicks(rate, 4.0);
        uint32_t clicks = static_cast<uint32_t>((4.0 - 0.1 - 0.01) * rate) + 1;
        EXPECT_EQ(Analyse(s).beats, clicks);
    }
    // Over a steady tone the clicks still stand out.
    std::vector<float> s = Clicks(2.0, 4.0), bed = Tone(200, 4.0, 0.1f);
    for (size_t i = 0; i < s.size(); ++i) s[i] += bed[i];
    EXPECT_EQ(Analyse(s).beats, 8u);
}

TEST(AudioAnalysis, GainScalesSilenceStaysDarkAndLevelsFallInTheDecayTime) {
    EXPECT_NEAR(Analyse(Tone(1000, 1.0, 0.2f), 2.0).max.level, 0.4f, 0.02f);
    EXPECT_NEAR(Analyse(Tone(1000, 1.0, 0.8f), 2.0).max.level, 1.0f, 0.001f); // clipped at full
    Peaks quiet = Analyse(std::vector<float>(Rate, 0.0f));
    EXPECT_EQ(quiet.max.level, 0.0f);
    EXPECT_EQ(quiet.beats, 0u);

    // A tone, then silence: at 0.3 s decay the level is down to nothing 0.3 s later.
    std::vector<float> s = Tone(1000, 0.5, 1.0f);
    s.resize(s.size() + Rate, 0.0f);
    fwdev::Analyser a(Rate);
    a.SetDecay(0.3);
    std::vector<float> levels; // one per hop
    a.Feed(s.data(), s.size(), [&](const fwdev::AudioLevels& l) { levels.push_back(l.level); });
    const size_t hopsPerSecond = levels.size() * Rate / s.size();
    const size_t end = hopsPerSecond / 2;
    EXPECT_GT(levels[end - 1], 0.95f);
    EXPECT_GT(levels[end + hopsPerSecond / 10], 0.5f);  // 0.1 s later: two thirds left
    EXPECT_LT(levels[end + hopsPerSecond / 10], 0.75f);
    EXPECT_LT(levels[end + hopsPerSecond * 31 / 100], 0.05f);
}

// The module, reading a generated file in place of the capture device.
class WaveInFileTest : public DeviceTest {
protected:
    void TearDown() override {
        DeviceTest::TearDown();
        unsetenv("FLAREWAVE_WAVEIN_FILE");
        if (!path.empty()) fs::remove(path);
    }
    void UseFile(const std::vector<float>& s) {
        path = (fs::temp_directory_path() / ("fwdev_wavein_" + std::to_string(getpid()) + ".wav")).string();
        SF_INFO info{};
        info.samplerate = Rate;
        info.channels = 2; // stereo, as a line input gives it
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        std::vector<float> both;
        for (float v : s) both.insert(both.end(), {v, v});
        sf_writef_float(f, both.data(), static_cast<sf_count_t>(s.size()));
        sf_close(f);
        setenv("FLAREWAVE_WAVEIN_FILE", path.c_str(), 1);
    }
    std::string path;
};

TEST_F(WaveInFileTest, ATonesBandLightsUp) {
    UseFile(Tone(100, 1.0, 0.8f));
    fw::TModule& in = Add("in_wavein.dll", ",512");
    ASSERT_TRUE(WaitFor([&] { return Out(in, 2) > 3900 && std::abs(Out(in, 1) - 4095) < 150; }, 3s))
        << "bass " << Out(in, 2) << ", level " << Out(in, 1);
    EXPECT_LT(Out(in, 3), 500);               // mid
    EXPECT_LT(Out(in, 4), 100);               // treble
    in.OpenSettings(",512,50,300");           // half the gain
    EXPECT_TRUE(WaitFor([&] { return std::abs(Out(in, 1) - 2048) < 150; }, 3s)) << "level " << Out(in, 1);
}

TEST_F(WaveInFileTest, AClickTrainBeatsAtItsRate) {
    UseFile(Clicks(4.0, 1.0)); // looped: four clicks a second
    fw::TModule& in = Add("in_wavein.dll", ",256,100,100");
    ASSERT_TRUE(WaitFor([&] { return Out(in, 5) > 4000; }, 3s)) << "no beat";
    // Rises of the beat output over two seconds, as a pass every 5 ms sees them.
    int beats = 0, last = Out(in, 5);
    auto end = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(5ms);
        int now = Out(in, 5);
        if (now > last + 2000) ++beats;
        last = now;
    }
    EXPECT_GE(beats, 7);
    EXPECT_LE(beats, 9);
}

TEST_F(DeviceTest, WithoutACaptureDeviceTheAudioInputRunsOnZeros) {
    struct stat s;
    if (stat("/dev/snd", &s) == 0) GTEST_SKIP() << "this machine has sound devices";
    unsetenv("FLAREWAVE_WAVEIN_FILE");
    auto start = std::chrono::steady_clock::now();
    fw::TModule& in = Add("in_wavein.dll", ",4096");
    for (int pass = 0; pass < 50; ++pass)
        for (int o = 1; o <= 5; ++o) ASSERT_EQ(Out(in, o), 0);
    std::this_thread::sleep_for(200ms); // the thread has given up by now
    for (int o = 1; o <= 5; ++o) EXPECT_EQ(Out(in, o), 0);
    desktop->DestroyModule(in);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

} // namespace
} // namespace fwdev_test
