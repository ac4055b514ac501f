// Audio input: the capture device through ALSA, analysed on a thread of its own into the
// overall level, bass, mid, treble and a beat; the thread hands each level over through an
// atomic and the pass only loads them. Without a capture device, or on a system without audio
// capture, the outputs stay at 0.
// FLAREWAVE_WAVEIN_FILE names a sound file (or a pipe) that is read in its place, in real time
// and in a loop (rehearsals without a sound card, and the tests).
#include "in_wavein.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "audio_analysis.h"
#include "fw_settings.h"

namespace wavein {

constexpr const char* FileVariable = "FLAREWAVE_WAVEIN_FILE";
// How often a file that cannot be read, or ends without giving anything, is looked at again.
constexpr auto RetryTime = std::chrono::seconds(1);
// Formats the analysis follows in real time on any machine; others count as unreadable.
constexpr int LowestRate = 1000, HighestRate = 384000, MostChannels = 32;

const FwSetting Frames = fwkit::Int("frames", 64, 8192, DefaultFrames);
const FwSetting Gain = fwkit::Int("gain", 1, 1000, DefaultGain);
const FwSetting Decay = fwkit::Int("decay", 10, 5000, DefaultDecay);

WaveIn& Of(TModuleRecord* rec) { return fwkit::Of<WaveIn>(rec); }

void Publish(WaveIn& w, const fwdev::AudioLevels& l) {
    const float values[Outputs] = {l.level, l.bass, l.mid, l.treble, l.beat};
    for (int i = 0; i < Outputs; ++i)
        w.level[static_cast<size_t>(i)].store(fw_clamp_level(std::lround(values[i] * FW_MAX_LEVEL)),
                                              std::memory_order_relaxed);
}

// Analyses interleaved frames as one mono signal.
void Analyse(WaveIn& w, fwdev::Analyser& a, std::vector<float>& frames, size_t count, int channels,
             std::vector<float>& mono) {
    a.SetGain(double(w.gain.load(std::memory_order_relaxed)) / 100.0);
    a.SetDecay(double(w.decay.load(std::memory_order_relaxed)) / 1000.0);
    mono.resize(count);
    for (size_t i = 0; i < count; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) sum += frames[i * size_t(channels) + size_t(c)];
        mono[i] = sum / float(channels);
    }
    a.Feed(mono.data(), count, [&w](const fwdev::AudioLevels& l) { Publish(w, l); });
}

// Waits until the time or the stop flag; true when stopped.
bool WaitUntil(WaveIn& w, std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(w.stopping);
    return w.woken.wait_until(lock, until, [&w] { return w.stop.load(); });
}

void Silence(WaveIn& w) {
    for (auto& l : w.level) l.store(0, std::memory_order_relaxed);
}

// Plays the file once it opens, in a loop; returns when it cannot be opened, gives nothing from
// its start, or (a pipe) its writer goes.
void PlayFile(WaveIn& w, const std::string& path) {
    fwdev::SoundSource file(w.stop);
    if (!file.Open(path) || file.Rate() < LowestRate || file.Rate() > HighestRate || file.Channels() < 1 ||
        file.Channels() > MostChannels)
        return;
    w.source.store(Source::File, std::memory_order_release);
    fwdev::Analyser analyser(file.Rate());
    std::vector<float> frames(size_t(w.frames) * size_t(file.Channels())), mono;
    const auto start = std::chrono::steady_clock::now();
    int64_t done = 0;
    bool played = false; // since the start
    while (!w.stop.load(std::memory_order_relaxed)) {
        long got = file.Read(frames.data(), w.frames);
        if (got <= 0) {
            if (!played || !file.Rewind()) return;
            played = false; // in a loop, as a show would play it
            continue;
        }
        played = true;
        Analyse(w, analyser, frames, size_t(got), file.Channels(), mono);
        done += got;
        if (WaitUntil(w, start + std::chrono::microseconds(done * 1000000 / file.Rate()))) return;
    }
}

// The same file would fail the same way again (and a decoder may leak at each failed open), so
// a file is tried again once it has changed; a pipe, for its next writer, after a pause.
void RunFile(WaveIn& w, const std::string& path) {
    w.opened = "file " + path; // before any source is published; the same for every try
    while (!w.stop.load()) {
        const std::string tried = fwdev::FileVersion(path);
        w.source.store(Source::Waiting, std::memory_order_release);
        PlayFile(w, path);
        Silence(w);
        while (!WaitUntil(w, std::chrono::steady_clock::now() + RetryTime)) {
            std::string now = fwdev::FileVersion(path);
            if (now == "*" || now != tried) break;
        }
    }
}

void RunDevice(WaveIn& w) {
    w.devices = fwdev::AudioCapture::Devices();
    fwdev::AudioCapture capture;
    // A stored device that is not plugged in gives way to the default input: the show goes on.
    if (!capture.Open(w.device, static_cast<unsigned long>(w.frames)) &&
        (w.device.empty() || !capture.Open("", static_cast<unsigned long>(w.frames))))
        return;
    w.opened = w.device.empty() ? "the default input" : w.device;
    w.source.store(Source::Device, std::memory_order_release);
    fwdev::Analyser analyser(capture.Rate());
    std::vector<float> frames(size_t(w.frames) * size_t(capture.Channels())), mono;
    while (!w.stop.load(std::memory_order_relaxed)) {
        long got = capture.Read(frames.data(), static_cast<unsigned long>(w.frames));
        if (got < 0) break; // the device went away
        Analyse(w, analyser, frames, size_t(got), capture.Channels(), mono);
    }
}

void Run(WaveIn& w) {
    if (!fwdev::AudioCapture::Available()) {
        w.source.store(Source::NoCapture, std::memory_order_release);
        return;
    }
    if (const char* path = std::getenv(FileVariable); path && *path) RunFile(w, path);
    else RunDevice(w);
    Silence(w);
    if (w.source.load(std::memory_order_relaxed) == Source::Starting || !w.stop.load(std::memory_order_relaxed))
        w.source.store(Source::None, std::memory_order_release);
}

WaveIn::~WaveIn() { Stop(*this); }

uint16_t OutputLevel(const WaveIn& w, int output) {
    return w.level[static_cast<size_t>(output - 1)].load(std::memory_order_relaxed);
}

void Stop(WaveIn& w) {
    if (!w.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(w.stopping);
        w.stop.store(true);
    }
    w.woken.notify_all();
    w.thread.join();
}

void Start(WaveIn& w) {
    Stop(w);
    w.stop.store(false);
    w.opened.clear();
    w.devices.clear();
    w.source.store(Source::Starting, std::memory_order_release);
    w.thread = std::thread(Run, std::ref(w));
}

// Device names may hold commas, which separate the fields.
std::string Escaped(std::string s, char from, char to) {
    for (char& c : s)
        if (c == from) c = to;
    return s;
}

// A device name the view offers and the desktop's text form keeps: no "|", no line break or
// other control character. ALSA names have none; one read from a desktop XML file that has
// them is no device the view could have chosen, and stands for the default input.
bool Keepable(std::string_view device) {
    return std::none_of(device.begin(), device.end(),
                        [](char c) { return c == '|' || static_cast<unsigned char>(c) < ' ' || c == 0x7F; });
}

struct Settings {
    std::string device;
    long frames = DefaultFrames, gain = DefaultGain, decay = DefaultDecay;
};

// "DEVICE,FRAMES,GAIN,DECAY": each field that cannot be read keeps its default.
Settings Read(std::string_view text) {
    std::vector<std::string_view> f = fwkit::Split(text, ',', 4);
    Settings s;
    std::string device = Escaped(std::string(fwkit::Trim(f[0])), ';', ',');
    if (Keepable(device)) s.device = device;
    s.frames = fwkit::Parse(Frames, f[1]).value_or(Frames.fallback);
    s.gain = fwkit::Parse(Gain, f[2]).value_or(Gain.fallback);
    s.decay = fwkit::Parse(Decay, f[3]).value_or(Decay.fallback);
    return s;
}

std::string Text(const WaveIn& w) {
    return Escaped(w.device, ',', ';') + "," + std::to_string(w.frames) + "," + std::to_string(w.gain.load()) + "," +
           std::to_string(w.decay.load());
}

} // namespace wavein

using wavein::Of;
using wavein::Outputs;
using wavein::WaveIn;

FW_INIT_EXPORT("IAudio Input|Devices")

FW_EXPORT TModuleRecord* FW_CALL create(void* panel) {
    WaveIn* w = fwkit::New<WaveIn>(panel, "Audio Input", 0, "", Outputs, "level|bass|mid|treble|beat|");
    if (!w) return nullptr;
    wavein::Start(*w);
    return &w->rec;
}

FW_SOURCE_EXPORTS(WaveIn, Outputs, wavein::OutputLevel, wavein::ShowView)

FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    WaveIn& w = Of(rec);
    wavein::Settings s = wavein::Read(settings);
    w.gain.store(s.gain);
    w.decay.store(s.decay);
    if (s.device == w.device && s.frames == w.frames) return; // the device stays open
    wavein::Stop(w); // device and frames are the thread's while it runs
    w.device = s.device;
    w.frames = s.frames;
    wavein::Start(w);
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    return fwkit::CopyOut(wavein::Text(Of(rec)), buffer, size);
}

// Called before the library is unloaded, after its last module: ALSA's configuration would
// otherwise stay allocated with nothing left to free it.
FW_EXPORT void FW_CALL finish() { fwdev::AudioCapture::ReleaseSystem(); }
