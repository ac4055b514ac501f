// MIDI input through the ALSA sequencer: a port of its own that any controller can be connected
// to (and, by name, connects to one itself); eight outputs, each following a controller or a
// note, on one channel or on any. The sequencer thread keeps the latest value of every
// controller and note in atomics; the pass maps them to the outputs.
#include <array>
#include <memory>
#include <string>

#include "device_module.h"
#include "midi_seq.h"

namespace {

constexpr int Outputs = 8;

struct Mapping {
    enum Kind : uint8_t { Off, Control, Note };
    Kind kind = Control;
    uint8_t number = 0;
};

struct Midi {
    TModuleRecord rec{};
    int channel = 0; // 0: any
    std::string source; // part of the name of ports to connect to; empty: none
    std::array<Mapping, Outputs> map;
    fwdev::MidiLatest latest;
    std::unique_ptr<fwdev::MidiSequencer> seq;
    fwdev::MidiParser parser; // for bytes handed in by fwdev_midi_feed
    void* view = nullptr;
};

Midi* Of(TModuleRecord* rec) { return fwdev::Of<Midi>(rec); }

void SetDefaults(Midi& m) {
    m.channel = 0;
    m.source.clear();
    for (int i = 0; i < Outputs; ++i) m.map[static_cast<size_t>(i)] = {Mapping::Control, static_cast<uint8_t>(i + 1)};
}

bool ReadMapping(std::string_view text, Mapping& map) {
    long n = 0;
    if (text.empty() || text == "off") map = {Mapping::Off, 0};
    else if (text.substr(0, 2) == "cc" && fwdev::ReadInt(text.substr(2), 0, 127, n))
        map = {Mapping::Control, static_cast<uint8_t>(n)};
    else if (text.substr(0, 4) == "note" && fwdev::ReadInt(text.substr(4), 0, 127, n))
        map = {Mapping::Note, static_cast<uint8_t>(n)};
    else return false;
    return true;
}

std::string MappingText(const Mapping& map) {
    switch (map.kind) {
    case Mapping::Control: return "cc" + std::to_string(map.number);
    case Mapping::Note: return "note" + std::to_string(map.number);
    default: return "off";
    }
}

bool GoodSource(std::string_view s) {
    for (char c : s)
        if (c == '|' || c == ';' || c == '\r' || c == '\n') return false;
    return true;
}

void Read(Midi& m, std::string_view text) {
    SetDefaults(m);
    fwdev::ForEachItem(text, [&](std::string_view key, std::string_view value) {
        long n = 0;
        Mapping map;
        if (key == "channel" && fwdev::ReadInt(value, 0, 16, n)) m.channel = static_cast<int>(n);
        else if (key == "source" && GoodSource(value)) m.source = std::string(value);
        else if (fwdev::ReadInt(key, 1, Outputs, n) && ReadMapping(value, map)) m.map[static_cast<size_t>(n - 1)] = map;
    });
}

std::string Text(const Midi& m) {
    std::string text = "channel=" + std::to_string(m.channel) + ";source=" + m.source;
    for (int i = 0; i < Outputs; ++i) {
        // Piece by piece: GCC 12 warns falsely (-Wrestrict, at -O3) of a literal + std::string.
        text += ';';
        text += std::to_string(i + 1);
        text += '=';
        text += MappingText(m.map[static_cast<size_t>(i)]);
    }
    return text;
}

uint16_t OutputLevel(const Midi& m, int output) {
    const Mapping& map = m.map[static_cast<size_t>(output - 1)];
    const auto& table = map.kind == Mapping::Note ? m.latest.note : m.latest.control;
    if (map.kind == Mapping::Off) return 0;
    return fwdev::MidiLevel(table[m.channel][map.number].load(std::memory_order_relaxed));
}

} // namespace

#ifdef FWDEV_VIEW
#include "midi_view.inc"
#endif

FW_EXPORT int32_t FW_CALL init(char* buffer, int32_t size) { return fwdev::CopyOut("IMIDI Input|Devices", buffer, size); }

FW_EXPORT TModuleRecord* FW_CALL create(void* panel) {
    Midi* m = fwdev::New<Midi>(panel, "MIDI Input", 0, "", Outputs,
                               "midi 1|midi 2|midi 3|midi 4|midi 5|midi 6|midi 7|midi 8|");
    if (!m) return nullptr;
    SetDefaults(*m);
    m->seq = std::make_unique<fwdev::MidiSequencer>(m->latest);
    return &m->rec;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord* rec) {
    delete Of(rec);
}

FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t, int32_t output, const char*, const char*,
                                 FwValue* values) {
    if (output < 1 || output > Outputs) return 0;
    fw_fill_values(values, OutputLevel(*Of(rec), output));
    return 1;
}

FWDEV_VIEW_EXPORTS(Midi)

// "channel=N;source=NAME;1=ccN|noteN|off;...": what cannot be read keeps its default.
FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    Midi* m = Of(rec);
    Read(*m, settings);
    m->seq->SetSource(m->source);
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    return fwdev::CopyOut(Text(*Of(rec)), buffer, size);
}

// For tests: the sequencer address of the module's port, or -1 when it has none.
FW_EXPORT int32_t FW_CALL fwdev_midi_address(TModuleRecord* rec) {
    Midi* m = Of(rec);
    return m->seq->IsOpen() ? m->seq->Client() * 256 + m->seq->Port() : -1;
}

// Raw MIDI bytes into the module as if they had come in at its port: tests of the decoding
// and the mapping on machines without a sequencer.
FW_EXPORT void FW_CALL fwdev_midi_feed(TModuleRecord* rec, const uint8_t* bytes, int32_t count) {
    Midi* m = Of(rec);
    fwdev::MidiMessage msg;
    for (int32_t i = 0; i < count; ++i)
        if (m->parser.Feed(bytes[i], msg)) m->latest.Take(msg);
}
