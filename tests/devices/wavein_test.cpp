// The audio input's analysis from generated sound: a tone gives its band, a click train beats
// at its rate; and the module reading a generated file (or pipe) in place of the capture
// device, bad ones included.

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "audio_analysis.h"
#include "devices_fixture.h"
#include "sound_cases.h"

namespace fwdev_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using sound::Rate;
using sound::Tone;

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
    }
    // Stereo, as a line input gives it.
    void UseFile(const std::vector<float>& s, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
        UsePath();
        ASSERT_TRUE(sound::Write(path, s, format));
    }
    void UsePath() {
        path = folder / "input.wav";
        setenv("FLAREWAVE_WAVEIN_FILE", path.c_str(), 1);
    }
    // The lowest and highest level an output shows over the time, as passes every 5 ms see it.
    std::pair<int, int> Span(fw::TModule& in, int output, std::chrono::milliseconds time) {
        int low = Full, high = 0;
        for (auto end = std::chrono::steady_clock::now() + time; std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(5ms);
            low = std::min(low, Out(in, output));
            high = std::max(high, Out(in, output));
        }
        return {low, high};
    }
    static constexpr int Full = 5119;
    fwtest::TempFolder folder{"fwdev-wavein-"};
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

TEST_F(WaveInFileTest, ANaNOrAnInfiniteSampleLeavesTheOutputsMoving) {
    std::vector<float> s = Tone(1000, 0.3, 0.8f);
    s[100] = NAN;
    s[200] = INFINITY;
    s[300] = -INFINITY;
    s[400] = 3e38f; // finite, but its square is not
    s.resize(Rate, 0.0f); // then silence, in a loop
    UseFile(s, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    fw::TModule& in = Add("in_wavein.dll", ",256,100,100");
    ASSERT_TRUE(WaitFor([&] { return Out(in, 1) > 3000; }, 3s)) << "level " << Out(in, 1);
    for (int output : {1, 3}) { // level and mid rise with each tone and fall in each silence
        SCOPED_TRACE("output " + std::to_string(output));
        auto [low, high] = Span(in, output, 2500ms);
        EXPECT_GT(high, 3000);
        EXPECT_LT(low, 200);
    }
}

TEST_F(WaveInFileTest, AFileThatCannotBeReadIsTriedAgainOnceItChanges) {
    UsePath(); // nothing there yet
    fw::TModule& in = Add("in_wavein.dll", ",512");
    std::this_thread::sleep_for(300ms);
    sound::Put(path, std::string(4096, 'x')); // then something that is no sound
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Out(in, 1), 0);
    ASSERT_TRUE(sound::Write(path, Tone(1000, 1.0, 0.8f), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    EXPECT_TRUE(WaitFor([&] { return Out(in, 1) > 3000; }, 4s)) << "level " << Out(in, 1);
}

TEST_F(WaveInFileTest, APipeIsReadAsItsWriterSendsAndItsEndWaitsForTheNext) {
    UsePath();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::string wav = path + ".wav";
    ASSERT_TRUE(sound::Write(wav, Tone(100, 0.5, 0.8f), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const std::string bytes = sound::Bytes(wav);
    fs::remove(wav);
    fw::TModule& in = Add("in_wavein.dll", ",512");
    for (int writer = 1; writer <= 2; ++writer) { // the second after the first has gone
        SCOPED_TRACE("writer " + std::to_string(writer));
        sound::PipeWriter send(path, bytes, false);
        EXPECT_TRUE(WaitFor([&] { return Out(in, 2) > 3000; }, 4s)) << "bass " << Out(in, 2);
        EXPECT_TRUE(WaitFor([&] { return Out(in, 2) == 0; }, 4s)) << "bass " << Out(in, 2);
    }
}

// Each bad case costs the audio input one second of its waiting: far less than the core a
// spinning thread takes (the benchmark sets it beside a good file's cost), and removing the
// module never waits for a writer.
TEST_F(WaveInFileTest, BadFilesAndPipesWaitWithoutSpinningAndNeverHoldUpRemoval) {
    sound::Cases cases;
    for (const sound::BadSound& c : cases.Bad()) {
        SCOPED_TRACE(c.name);
        setenv("FLAREWAVE_WAVEIN_FILE", c.path.c_str(), 1);
        std::unique_ptr<sound::PipeWriter> writer = sound::Cases::WriterFor(c);
        const double cpu = sound::ProcessCpu();
        fw::TModule& in = Add("in_wavein.dll", ",512");
        std::this_thread::sleep_for(1s);
        const auto start = std::chrono::steady_clock::now();
        desktop->DestroyModule(in);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "removing the module waited";
        EXPECT_LT(sound::ProcessCpu() - cpu, 0.3) << "seconds of CPU in one second";
    }
}

} // namespace
} // namespace fwdev_test

// libsndfile 1.2 leaks the Vorbis header it made when an Ogg file it opens turns out broken; the
// audio input opens such a file again only once it has changed. For the leak checker, if any.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }
