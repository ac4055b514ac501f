// MIDI input through the ALSA sequencer: a port of its own that any controller can be connected
// to (and, by name, connects to one itself); eight outputs, each following a controller or a
// note, on one channel or on any. The sequencer thread keeps the latest value of every
// controller and note in atomics; the pass maps them to the outputs.
#include "in_midi.h"

#include "fw_settings.h"

using midi::Mapping;
using midi::Midi;
using midi::Outputs;

namespace {

const FwSetting Channel = fwkit::Int("channel", 0, 16, 0);
const FwSetting Number = fwkit::Int("number", 0, 127, 0);

Midi& Of(TModuleRecord* rec) { return fwkit::Of<Midi>(rec); }

void SetDefaults(Midi& m) {
    m.channel = Channel.fallback;
    m.source.clear();
    for (int i = 0; i < Outputs; ++i) m.map[static_cast<size_t>(i)] = {Mapping::Control, static_cast<uint8_t>(i + 1)};
}

// "ccN", "noteN", "off" or nothing (off).
std::optional<Mapping> ReadMapping(std::string_view text) {
    auto number = [text](size_t prefix) { return fwkit::Parse(Number, text.substr(prefix)); };
    if (text.empty() || text == "off") return Mapping{Mapping::Off, 0};
    if (text.substr(0, 2) == "cc")
        if (std::optional<int32_t> n = number(2)) return Mapping{Mapping::Control, static_cast<uint8_t>(*n)};
    if (text.substr(0, 4) == "note")
        if (std::optional<int32_t> n = number(4)) return Mapping{Mapping::Note, static_cast<uint8_t>(*n)};
    return std::nullopt;
}

std::string MappingText(const Mapping& map) {
    switch (map.kind) {
    case Mapping::Control: return "cc" + std::to_string(map.number);
    case Mapping::Note: return "note" + std::to_string(map.number);
    default: return "off";
    }
}

std::optional<std::string> ReadSource(std::string_view text) {
    if (!midi::GoodSource(text)) return std::nullopt;
    return std::string(text);
}

void Read(Midi& m, std::string_view text) {
    SetDefaults(m);
    const fwkit::Items items(text);
    m.channel = items.Int(Channel);
    m.source = items.Last("source", ReadSource).value_or(m.source);
    for (int i = 0; i < Outputs; ++i)
        m.map[static_cast<size_t>(i)] = items.Last(std::to_string(i + 1), ReadMapping).value_or(m.map[static_cast<size_t>(i)]);
}

std::string Text(const Midi& m) {
    fwkit::Text text;
    text.Add(Channel, m.channel).Add("source", m.source);
    for (int i = 0; i < Outputs; ++i) text.Add(std::to_string(i + 1), MappingText(m.map[static_cast<size_t>(i)]));
    return text.str();
}

} // namespace

bool midi::GoodSource(std::string_view s) {
    for (char c : s)
        if (c == '|' || c == ';' || c == '\r' || c == '\n') return false;
    return true;
}

uint16_t midi::OutputLevel(const Midi& m, int output) {
    const Mapping& map = m.map[static_cast<size_t>(output - 1)];
    const auto& table = map.kind == Mapping::Note ? m.latest.note : m.latest.control;
    if (map.kind == Mapping::Off) return 0;
    return fwdev::MidiLevel(table[m.channel][map.number].load(std::memory_order_relaxed));
}

FW_INIT_EXPORT("IMIDI Input|Devices")

FW_EXPORT TModuleRecord* FW_CALL create(void* panel) {
    Midi* m = fwkit::New<Midi>(panel, "MIDI Input", 0, "", Outputs,
                               "midi 1|midi 2|midi 3|midi 4|midi 5|midi 6|midi 7|midi 8|");
    if (!m) return nullptr;
    SetDefaults(*m);
    m->seq = std::make_unique<fwdev::MidiSequencer>(m->latest);
    return &m->rec;
}

FW_SOURCE_EXPORTS(Midi, Outputs, midi::OutputLevel, midi::ShowView)

// "channel=N;source=NAME;1=ccN|noteN|off;...": what cannot be read keeps its default.
FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    Midi& m = Of(rec);
    Read(m, settings);
    m.seq->SetSource(m.source);
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    return fwkit::CopyOut(Text(Of(rec)), buffer, size);
}

// For tests: the sequencer address of the module's port, or -1 when it has none.
FW_EXPORT int32_t FW_CALL fwdev_midi_address(TModuleRecord* rec) {
    const Midi& m = Of(rec);
    return m.seq->IsOpen() ? m.seq->Client() * 256 + m.seq->Port() : -1;
}

// Raw MIDI bytes into the module as if they had come in at its port: tests of the decoding
// and the mapping on machines without a sequencer.
FW_EXPORT void FW_CALL fwdev_midi_feed(TModuleRecord* rec, const uint8_t* bytes, int32_t count) {
    Midi& m = Of(rec);
    fwdev::MidiMessage msg;
    for (int32_t i = 0; i < count; ++i)
        if (m.parser.Feed(bytes[i], msg)) m.latest.Take(msg);
}
