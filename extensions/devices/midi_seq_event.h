// ALSA sequencer events as MIDI messages.
#pragma once

#include <alsa/asoundlib.h>

#include "midi_decode.h"

namespace fwdev {

// A note or controller event of the ALSA sequencer.
inline bool DecodeSeqEvent(const snd_seq_event_t& ev, MidiMessage& out) {
    out = MidiMessage{};
    switch (ev.type) {
    case SND_SEQ_EVENT_NOTEON:
    case SND_SEQ_EVENT_NOTEOFF:
        // Sequencer channels count from 0 and become 1..16 here. The limits keep the results
        // within MidiLatest's tables.
        if (ev.data.note.channel > 15 || ev.data.note.note > 127) return false;
        out.channel = static_cast<uint8_t>(ev.data.note.channel + 1);
        out.number = ev.data.note.note;
        // Only the low seven bits of the velocity count. A note-on with velocity 0 is a note-off
        // by MIDI convention, so the kind follows from the value.
        out.value = ev.type == SND_SEQ_EVENT_NOTEON ? static_cast<uint8_t>(ev.data.note.velocity & 0x7F) : 0;
        out.kind = out.value ? MidiMessage::NoteOn : MidiMessage::NoteOff;
        return true;
    case SND_SEQ_EVENT_CONTROLLER:
        if (ev.data.control.channel > 15 || ev.data.control.param > 127) return false;
        out.kind = MidiMessage::Control;
        out.channel = static_cast<uint8_t>(ev.data.control.channel + 1);
        out.number = static_cast<uint8_t>(ev.data.control.param);
        // The event's value is a signed int, so it is clamped before narrowing: 200 gives 127 and
        // -5 gives 0.
        out.value = static_cast<uint8_t>(std::min<int>(std::max<int>(ev.data.control.value, 0), 127));
        return true;
    default:
        return false;
    }
}

} // namespace fwdev
