// Capture from the system's audio input as interleaved floats, and sound files read in its
// place: audio_capture_alsa.cpp through ALSA and libsndfile; audio_capture_none.cpp where the
// program has no capture (Windows), on which nothing opens. Kept apart from the module's
// exports: the ALSA headers declare the C library's open(), which a module exports too.
#pragma once

#include <atomic>
#include <string>
#include <thread>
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

    // False where this system has no audio capture at all (and no sound files in its place).
    static bool Available();
    // Lets go of what the sound system keeps for the whole process (ALSA's configuration tree),
    // once no capture is open: at the library's end.
    static void ReleaseSystem();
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

// What tells one state of a file from the next (device, inode, size, time of the last change),
// empty when there is no file, "*" for a pipe or device, which has no state worth keeping.
std::string FileVersion(const std::string& path);

// A sound file as interleaved floats, through libsndfile. What is no regular file (a pipe, a
// device) is opened without blocking and read by a relay thread into a pipe of its own, which
// libsndfile reads as it reads any pipe: so no wait for a writer or for data outlasts the stop
// flag.
class SoundSource {
public:
    explicit SoundSource(const std::atomic<bool>& stop) : stop_(stop) {}
    ~SoundSource() { Close(); }
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    // False when the file cannot be read as sound, or the stop flag came first.
    bool Open(const std::string& path);
    void Close();
    int Rate() const { return rate_; }
    int Channels() const { return channels_; }
    // The frames read: 0 at the end, on an error, or when a pipe's writer has gone.
    long Read(float* interleaved, long frames);
    // Back to the first frame; false for a pipe.
    bool Rewind();

private:
    void Relay(int from, int to);
    bool Stopping() const { return stop_.load(std::memory_order_relaxed) || relayStop_.load(std::memory_order_relaxed); }
    bool WriteAll(int to, const char* data, long size);

    const std::atomic<bool>& stop_;
    void* file_ = nullptr; // SNDFILE
    int piped_ = -1;       // the relay pipe's end libsndfile reads
    bool seekable_ = false;
    int rate_ = 0, channels_ = 0;
    std::atomic<bool> relayStop_{false};
    std::thread relay_;
};

} // namespace fwdev
