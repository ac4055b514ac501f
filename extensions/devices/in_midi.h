// The MIDI input's state, shared by the module and its view.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "fw_plugin.h"
#include "midi_seq.h"

namespace midi {

constexpr int Outputs = 8;

struct Mapping {
    enum Kind : uint8_t { Off, Control, Note };
    Kind kind = Control;
    uint8_t number = 0;
};

struct Midi {
    TModuleRecord rec{};
    int32_t channel = 0; // 0: any
    std::string source;  // part of the name of ports to connect to; empty: none
    std::array<Mapping, Outputs> map;
    fwdev::MidiLatest latest;
    std::unique_ptr<fwdev::MidiSequencer> seq;
    fwdev::MidiParser parser; // for bytes handed in by fwdev_midi_feed
    void* view = nullptr;
};

// A source name the settings text can keep.
bool GoodSource(std::string_view s);
// The level output (from 1) carries now.
uint16_t OutputLevel(const Midi& m, int output);

void* ShowView(Midi& m, void* window);

} // namespace midi
