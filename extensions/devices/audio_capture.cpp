/*
 * Lists ALSA capture devices and reads one of them as interleaved floats. Devices gives names that
 * Open accepts; Open settles on two channels or one and keeps the handle that Read then uses, so
 * Read needs an Open that returned true. The destructor closes that handle. Listing and opening
 * run with ALSA's error messages silenced.
 */
#include "audio_capture.h"

#include <alsa/asoundlib.h>

#include <cstring>

namespace fwdev {
namespace {

// ALSA reports every device it lacks on stderr; the settings view says what was found instead.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

// The handler is one for the whole process, so it is replaced just for the life of a local object;
// nullptr puts ALSA's default back on each way out.
struct QuietAlsa {
    QuietAlsa() { snd_lib_error_set_handler(Quiet); }
    ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
};

snd_pcm_t* Pcm(void* p) { return static_cast<snd_pcm_t*>(p); }

} // namespace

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
    const unsigned latency = static_cast<unsigned>(frames * 2 * 1000000ull / rate_); // two buffers
    for (int channels : {2, 1})
        if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(channels),
                               rate_, 1, latency) == 0) {
            channels_ = channels;
            // Stored only once the parameters are accepted; a handle refused for both channel
            // counts is closed below and never reaches the destructor.
            pcm_ = pcm;
            return true;
        }
    snd_pcm_close(pcm);
    return false;
}

long AudioCapture::Read(float* interleaved, unsigned long frames) {
    snd_pcm_sframes_t got = snd_pcm_readi(Pcm(pcm_), interleaved, frames);
    if (got < 0) got = snd_pcm_recover(Pcm(pcm_), static_cast<int>(got), 1) == 0 ? 0 : -1; // an overrun
    return got;
}

} // namespace fwdev
