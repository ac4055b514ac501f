/*
 * Captures from ALSA devices and decodes sound files through libsndfile, both as interleaved
 * floats. A regular file goes straight to libsndfile; anything else but a directory is copied by a
 * relay thread into a private pipe that libsndfile reads. The relay waits in short slices and
 * looks at the stop flags between them. When it ends it closes its end of the pipe, which releases
 * a read blocked in libsndfile. Close undoes either way of opening.
 */
#include "audio_capture.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fwdev {
namespace {

// ALSA reports every device it lacks on stderr; the settings view says what was found instead.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

struct QuietAlsa {
    QuietAlsa() { snd_lib_error_set_handler(Quiet); }
    ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
};

snd_pcm_t* Pcm(void* p) { return static_cast<snd_pcm_t*>(p); }

} // namespace

bool AudioCapture::Available() { return true; }

void AudioCapture::ReleaseSystem() { snd_config_update_free_global(); }

AudioCapture::~AudioCapture() {
    if (pcm_) snd_pcm_close(Pcm(pcm_));
}

std::vector<CaptureDevice> AudioCapture::Devices() {
    QuietAlsa quiet;
    std::vector<CaptureDevice> found;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0) return found;
    for (void** h = hints; *h; ++h) {
        char* name = snd_device_name_get_hint(*h, "NAME");
        char* description = snd_device_name_get_hint(*h, "DESC");
        char* io = snd_device_name_get_hint(*h, "IOID"); // null: both ways
        if (name && std::strcmp(name, "null") != 0 && (!io || std::strcmp(io, "Input") == 0)) {
            std::string text = description ? description : "";
            for (char& c : text)
                if (c == '\n') c = ' ';
            found.push_back({name, text});
        }
        // The hint strings are allocated for the caller, who has to free them; free accepts the
        // null ones too.
        free(name);
        free(description);
        free(io);
    }
    snd_device_name_free_hint(hints);
    return found;
}

bool AudioCapture::Open(const std::string& device, unsigned long frames) {
    QuietAlsa quiet;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device.empty() ? "default" : device.c_str(), SND_PCM_STREAM_CAPTURE, 0) < 0) return false;
    // In microseconds: 441 frames at 44100 Hz give 441 * 2 * 1000000 / 44100 = 20000, which is 20
    // ms.
    const unsigned latency = static_cast<unsigned>(frames * 2 * 1000000ull / rate_); // two buffers
    // Stereo first, then mono if the device refuses it. The 1 after the rate lets ALSA resample,
    // so a device that runs at another rate can still be had at rate_.
    for (int channels : {2, 1})
        if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(channels),
                               rate_, 1, latency) == 0) {
            channels_ = channels;
            pcm_ = pcm;
            return true;
        }
    snd_pcm_close(pcm);
    return false;
}

long AudioCapture::Read(float* interleaved, unsigned long frames) {
    snd_pcm_sframes_t got = snd_pcm_readi(Pcm(pcm_), interleaved, frames);
    // 0 after a recovery means no frames this time, and the caller may read again; -1 means the
    // stream could not be brought back.
    if (got < 0) got = snd_pcm_recover(Pcm(pcm_), static_cast<int>(got), 1) == 0 ? 0 : -1; // an overrun
    return got;
}

} // namespace fwdev

namespace fwdev {
namespace {

constexpr int Slice = 100; // ms: how long a wait goes before it looks at the stop flag

SNDFILE* Sf(void* f) { return static_cast<SNDFILE*>(f); }

} // namespace

std::string FileVersion(const std::string& path) {
    struct stat about;
    if (stat(path.c_str(), &about) != 0) return "";
    if (!S_ISREG(about.st_mode)) return "*";
    return std::to_string(about.st_dev) + ":" + std::to_string(about.st_ino) + ":" + std::to_string(about.st_size) +
           ":" + std::to_string(about.st_mtim.tv_sec) + "." + std::to_string(about.st_mtim.tv_nsec);
}

bool SoundSource::Open(const std::string& path) {
    Close();
    struct stat about;
    if (stat(path.c_str(), &about) != 0 || S_ISDIR(about.st_mode)) return false;
    SF_INFO info{};
    if (S_ISREG(about.st_mode)) {
        file_ = sf_open(path.c_str(), SFM_READ, &info);
        seekable_ = true;
    } else {
        int from = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // no wait for a writer
        int ends[2];
        if (from < 0) return false;
        if (pipe2(ends, O_CLOEXEC) != 0) {
            close(from);
            return false;
        }
        // Only the writing end is non-blocking, so that WriteAll can keep looking at the stop
        // flags. The reading end stays blocking, so libsndfile waits for data instead of getting
        // an error when the pipe is empty.
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        piped_ = ends[0];
        // Close leaves the flag set after an earlier pipe; unless it is cleared before the thread
        // starts, the new relay would end at once.
        relayStop_.store(false);
        relay_ = std::thread(&SoundSource::Relay, this, from, ends[1]);
        file_ = sf_open_fd(piped_, SFM_READ, &info, SF_FALSE); // until the relay brings a header or ends
        seekable_ = false;
    }
    if (!file_ || Stopping()) {
        Close();
        return false;
    }
    rate_ = info.samplerate;
    channels_ = info.channels;
    return true;
}

void SoundSource::Close() {
    if (relay_.joinable()) { // first, so the relay never writes into a pipe nobody reads
        relayStop_.store(true);
        relay_.join();
    }
    // libsndfile lets go of the pipe before its descriptor is closed; SF_FALSE at opening left
    // that descriptor to this method.
    if (file_) sf_close(Sf(file_));
    file_ = nullptr;
    if (piped_ >= 0) close(piped_);
    piped_ = -1;
}

long SoundSource::Read(float* interleaved, long frames) {
    sf_count_t got = sf_readf_float(Sf(file_), interleaved, frames);
    return got > 0 ? static_cast<long>(got) : 0;
}

bool SoundSource::Rewind() { return seekable_ && sf_seek(Sf(file_), 0, SEEK_SET) == 0; }

// Copies what the file gives into the pipe libsndfile reads, until the file ends (a writer
// that went) or the stop flag; closing the pipe then ends libsndfile's read.
void SoundSource::Relay(int from, int to) {
    char buffer[16384];
    pollfd in{from, POLLIN, 0};
    while (!Stopping()) {
        // Waiting in poll matters: a read from a named pipe that has no writer yet gives 0, just
        // like the end of the data. A timeout only leads back to the stop check.
        int ready = poll(&in, 1, Slice);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            break;
        }
        if (!WriteAll(to, buffer, n)) break;
    }
    // The thread owns both descriptors, so every way out of the loop comes through here.
    close(from);
    close(to);
}

// True only when everything is written. A short write moves on by what went out: of 16384 bytes
// with 4096 taken, the next round offers 12288.
bool SoundSource::WriteAll(int to, const char* data, long size) {
    pollfd out{to, POLLOUT, 0};
    while (size > 0) {
        ssize_t n = write(to, data, static_cast<size_t>(size));
        if (n > 0) {
            data += n;
            size -= n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else { // libsndfile is behind, as real time keeps it
            do {
                if (Stopping()) return false;
            } while (poll(&out, 1, Slice) == 0);
        }
    }
    return true;
}

} // namespace fwdev
