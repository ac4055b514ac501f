// The MIDI input's port on the ALSA sequencer and the thread that reads it. Kept apart from the
// module's exports: the sequencer's headers declare the C library's open(), which a module
// exports under the same name.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "midi_decode.h"

namespace fwdev {

// Latest values, per channel 1..16 and, at index 0, of whichever channel sent last.
struct MidiLatest {
    std::atomic<uint8_t> control[17][128];
    std::atomic<uint8_t> note[17][128];
    MidiLatest();
    void Take(const MidiMessage& msg);
};

class MidiSequencer {
public:
    // Opens a client "Flarewave" with one input port and starts reading; without a sequencer
    // nothing is opened and the values stay at 0.
    explicit MidiSequencer(MidiLatest& latest);
    ~MidiSequencer();
    MidiSequencer(const MidiSequencer&) = delete;
    MidiSequencer& operator=(const MidiSequencer&) = delete;

    bool IsOpen() const;
    int Client() const;
    int Port() const;
    uint32_t Received() const;
    // Connects every readable port whose client or port name holds the text (case ignored),
    // now and whenever such a port appears; empty: none.
    void SetSource(const std::string& source);

private:
    struct Impl;
    Impl* impl_;
};

} // namespace fwdev
