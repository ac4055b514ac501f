// The audio input's state, shared by the module and its view.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "audio_capture.h"
#include "fw_plugin.h"

namespace wavein {

constexpr int Outputs = 5;
constexpr long DefaultFrames = 1024, DefaultGain = 100, DefaultDecay = 300;
// Waiting: the file cannot be read now and is tried again. NoCapture: the system has no audio
// capture.
enum class Source { Starting, Device, File, Waiting, None, NoCapture };

struct WaveIn {
    TModuleRecord rec{};
    // Settings. Device and frames are the thread's while it runs; gain and decay it reads live.
    std::string device; // the ALSA name of the device; empty: the default input
    long frames = DefaultFrames;
    std::atomic<long> gain{DefaultGain};   // percent
    std::atomic<long> decay{DefaultDecay}; // ms
    std::array<std::atomic<uint16_t>, Outputs> level{};
    std::atomic<bool> stop{false};
    std::mutex stopping; // with woken: every wait of the thread ends at once when stop is set
    std::condition_variable woken;
    std::atomic<Source> source{Source::Starting};
    // Written by the thread before it publishes a source other than Starting.
    std::string opened;                 // what it reads from
    std::vector<fwdev::CaptureDevice> devices; // the capture devices it saw
    std::thread thread;
    void* view = nullptr;
    ~WaveIn(); // stops the thread first
};

// The capture thread, which reads the device (or the file) and publishes the levels.
void Start(WaveIn& w);
void Stop(WaveIn& w);
// The level output (from 1) carries now.
uint16_t OutputLevel(const WaveIn& w, int output);
// A device name the view offers and the desktop's text form keeps.
bool Keepable(std::string_view device);

void* ShowView(WaveIn& w, void* window);

} // namespace wavein
