#pragma once
// Sound files the audio input meets in place of the capture device: a good one, and a table of
// bad ones (cut short, spoilt, absurd, pipes without a writer or whose writer went), made in a
// folder of their own. Shared by the tests and the benchmark of what the bad ones cost.

#include <fcntl.h>
#include <pthread.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../common/temp_folder.h"

namespace fwdev_test {

namespace sound {

constexpr int Rate = 44100;

inline std::vector<float> Tone(double hz, double seconds, float amplitude = 0.5f) {
    std::vector<float> s(static_cast<size_t>(seconds * Rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * double(i) / Rate));
    return s;
}

// A stereo file of the samples (both channels alike) in the format; false when libsndfile
// cannot write it.
inline bool Write(const std::string& path, const std::vector<float>& s, int format) {
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<float> both;
    for (float v : s) both.insert(both.end(), {v, v});
    sf_writef_float(f, both.data(), static_cast<sf_count_t>(s.size()));
    sf_close(f);
    return true;
}

inline std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Writes into a pipe once the audio input has opened it, then goes (or, holding, stays
// silent until it is destroyed).
class PipeWriter {
public:
    PipeWriter(std::string path, std::string bytes, bool hold)
        : thread_([this, path = std::move(path), bytes = std::move(bytes), hold] { Run(path, bytes, hold); }) {}
    ~PipeWriter() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        woken_.notify_all();
        thread_.join();
    }

private:
    void Run(const std::string& path, const std::string& bytes, bool hold) {
        sigset_t pipe; // a reader that went is an error here, not the end of the process
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        int fd = -1;
        while (!done_ && (fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) // until a reader is there
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (fd < 0) return;
        fcntl(fd, F_SETFL, 0);
        if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) < 0) {
        }
        std::unique_lock<std::mutex> lock(mutex_);
        if (hold) woken_.wait(lock, [this] { return done_.load(); }); // silent, costing nothing
        close(fd);
    }
    std::mutex mutex_;
    std::condition_variable woken_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

struct BadSound {
    std::string name;
    std::string path;
    std::string good; // a good file of the same kind, to set its cost beside
    std::optional<std::string> pipeBytes; // a pipe: what its writer writes before it goes
    bool holdPipe = false;                // the writer stays, silent
};

class Cases {
public:
    Cases() {
        good_ = Path("good.wav");
        Write(good_, Tone(440, 1.0, 0.8f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        const std::string wav = Bytes(good_);
        std::mt19937 random(17);
        auto junk = [&random](size_t n) {
            std::string s(n, '\0');
            for (char& c : s) c = static_cast<char>(random());
            return s;
        };

        const std::string ogg = Path("whole.ogg"), flac = Path("whole.flac");
        if (Write(ogg, Tone(440, 1.0), SF_FORMAT_OGG | SF_FORMAT_VORBIS)) {
            std::string bytes = Bytes(ogg);
            Add("truncated Ogg", "cut.ogg", bytes.substr(0, bytes.size() * 2 / 5), ogg);
            Add("Ogg cut in its header", "head.ogg", bytes.substr(0, 100), ogg);
        }
        if (Write(flac, Tone(440, 1.0), SF_FORMAT_FLAC | SF_FORMAT_PCM_16)) {
            std::string bytes = Bytes(flac);
            Add("truncated FLAC", "cut.flac", bytes.substr(0, bytes.size() * 3 / 10), flac);
            Add("corrupt FLAC", "junk.flac", bytes.substr(0, 200) + junk(bytes.size() - 200), flac);
        }
        std::string fast = wav;
        const uint32_t absurd = 0x7fffffff; // Hz, in the header's little-endian field at 24
        for (int i = 0; i < 4; ++i) fast[24 + i] = static_cast<char>((absurd >> (8 * i)) & 0xff);
        Add("absurd sample rate", "fast.wav", fast, good_);
        Add("header without samples", "empty.wav", wav.substr(0, 44), good_);
        Add("junk", "junk.wav", junk(65536), good_);
        list_.push_back({"missing file", Path("missing.wav"), good_, std::nullopt, false});
        AddPipe("pipe without a writer", "none.pipe", std::nullopt, false);
        AddPipe("pipe whose writer went", "went.pipe", wav.substr(0, 20000), false);
        AddPipe("pipe whose writer is silent", "silent.pipe", std::string(), true);
    }

    const std::string& Good() const { return good_; }
    const std::vector<BadSound>& Bad() const { return list_; }
    // The writer a case needs while the audio input reads it, if any.
    static std::unique_ptr<PipeWriter> WriterFor(const BadSound& c) {
        if (!c.pipeBytes) return nullptr;
        return std::make_unique<PipeWriter>(c.path, *c.pipeBytes, c.holdPipe);
    }

private:
    std::string Path(const char* name) const { return folder_ / name; }
    void Add(const char* name, const char* file, const std::string& bytes, const std::string& good) {
        Put(Path(file), bytes);
        list_.push_back({name, Path(file), good, std::nullopt, false});
    }
    void AddPipe(const char* name, const char* file, std::optional<std::string> bytes, bool hold) {
        mkfifo(Path(file).c_str(), 0600);
        list_.push_back({name, Path(file), good_, std::move(bytes), hold});
    }

    fwtest::TempFolder folder_{"fwdev-sounds-"};
    std::string good_;
    std::vector<BadSound> list_;
};

// CPU time of the whole process so far, in seconds.
inline double ProcessCpu() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace sound
} // namespace fwdev_test
