// No audio capture and no sound files: the audio input's thread sees that at its start, and
// its outputs stay at 0.
#include "audio_capture.h"

namespace fwdev {

bool AudioCapture::Available() { return false; }

void AudioCapture::ReleaseSystem() {}
AudioCapture::~AudioCapture() = default;
std::vector<CaptureDevice> AudioCapture::Devices() { return {}; }
bool AudioCapture::Open(const std::string&, unsigned long) { return false; }
long AudioCapture::Read(float*, unsigned long) { return -1; }

std::string FileVersion(const std::string&) { return ""; }
bool SoundSource::Open(const std::string&) { return false; }
void SoundSource::Close() {}
long SoundSource::Read(float*, long) { return 0; }
bool SoundSource::Rewind() { return false; }

} // namespace fwdev
