// MIDI messages as the MIDI input uses them: notes and controllers, from raw bytes (running
// status, real-time bytes between data, system messages skipped) or from ALSA sequencer events.
#pragma once

#include <algorithm>
#include <cstdint>

#include <flarewave/module.h>

namespace fwdev {

struct MidiMessage {
    enum Kind : uint8_t { None, NoteOn, NoteOff, Control };
    Kind kind = None;
    uint8_t channel = 0; // 1..16
    uint8_t number = 0;  // note or controller, 0..127
    uint8_t value = 0;   // velocity or controller value, 0..127
};

// Feeds one byte at a time; Feed returns true when a message is complete.
class MidiParser {
public:
    bool Feed(uint8_t byte, MidiMessage& out) {
        if (byte >= 0xF8) return false;  // real time: may fall between any two bytes
        if (byte >= 0xF0) {              // system common and exclusive end running status
            status_ = 0;
            return false;
        }
        if (byte & 0x80) {
            status_ = byte;
            count_ = 0;
            return false;
        }
        if (!status_) return false;      // data without a status
        data_[count_++] = byte;
        const uint8_t type = status_ & 0xF0;
        const int needed = (type == 0xC0 || type == 0xD0) ? 1 : 2;
        if (count_ < needed) return false;
        count_ = 0;                      // running status: the next data starts a new message
        out = MidiMessage{};
        out.channel = static_cast<uint8_t>((status_ & 0x0F) + 1);
        out.number = data_[0];
        out.value = needed == 2 ? data_[1] : 0;
        switch (type) {
        case 0x90: out.kind = out.value ? MidiMessage::NoteOn : MidiMessage::NoteOff; return true;
        case 0x80: out.kind = MidiMessage::NoteOff; out.value = 0; return true;
        case 0xB0: out.kind = MidiMessage::Control; return true;
        default: return false;           // program change, pressure, pitch bend: not used
        }
    }

private:
    uint8_t status_ = 0;
    uint8_t data_[2] = {0, 0};
    int count_ = 0;
};


// 0..127 to 0..FW_MAX_LEVEL, rounded.
inline uint16_t MidiLevel(uint8_t value) { return static_cast<uint16_t>((value * FW_MAX_LEVEL + 63u) / 127u); }

} // namespace fwdev
