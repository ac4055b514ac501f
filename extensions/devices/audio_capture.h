// Capture from an ALSA PCM device as interleaved floats. Kept apart from the module's
// exports: the ALSA headers declare the C library's open(), which a module exports too.
#pragma once

#include <string>
#include <vector>

namespace fwdev {

struct CaptureDevice {
    std::string name;        // what snd_pcm_open takes, e.g. "default" or "hw:CARD=PCH,DEV=0"
    std::string description; // for the user
};

class AudioCapture {
public:
    AudioCapture() = default;
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // The devices that can capture, as ALSA lists them.
    static std::vector<CaptureDevice> Devices();
    // Opens the device (empty: "default") for up to two channels at 44.1 kHz, reading the
    // given number of frames at a time; false when it cannot be had.
    bool Open(const std::string& device, unsigned long frames);
    unsigned Rate() const { return rate_; }
    int Channels() const { return channels_; }
    // Blocks for one buffer: the frames read, or -1 when the device has gone.
    long Read(float* interleaved, unsigned long frames);

private:
    void* pcm_ = nullptr;
    unsigned rate_ = 44100;
    int channels_ = 2;
};

} // namespace fwdev
