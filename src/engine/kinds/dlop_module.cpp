#include "engine/kinds/dlop_module.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include <flarewave/dlop.h>

#include "engine/core/settings.h"
#include "engine/core/values.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"
#include "engine/kinds/builtin_record.h"
#include "platform/dynlib.h"

namespace fw {
namespace {

constexpr int MaxLevel = 255; // a channel level is a byte

// One DLOP module: its record, the library it loaded and what it last sent per channel.
struct TDetails {
    TModuleRecord Rec{};
    std::string DllPath;
    std::unique_ptr<DynamicLibrary> DllHandle; // null when the library is not usable
    DloAboutFn DloAbout = nullptr;
    DloDatainFn DloDatain = nullptr;
    DloDoneFn DloDone = nullptr;
    int Channels = 0; // as the library reported them: the low 8 bits of DLO_getnch
    const TFlarewaveSettings* Settings = nullptr; // the grand master and blackout
    std::array<uint8_t, FW_MAX_PINS> LastLevels{}; // as sent, the master applied
    std::string InputNames;
};

TDetails& Of(TModuleRecord* rec) { return *static_cast<TDetails*>(rec->Data); }

// Loads the library and asks it for its name and channels; DllHandle stays null when the
// library does not load or lacks a required export.
void Load(TDetails& d) {
    d.DllHandle = DynamicLibrary::Open(d.DllPath);
    if (!d.DllHandle) return;
    auto init = d.DllHandle->Function<DloInitFn>("DLO_init");
    auto getnch = d.DllHandle->Function<DloGetnchFn>("DLO_getnch");
    auto getname = d.DllHandle->Function<DloGetnameFn>("DLO_getname");
    auto about = d.DllHandle->Function<DloAboutFn>("DLO_about");
    auto datain = d.DllHandle->Function<DloDatainFn>("DLO_datain");
    auto done = d.DllHandle->Function<DloDoneFn>("DLO_done");
    if (!getnch || !getname || !datain) {
        d.DllHandle.reset();
        return;
    }
    if (init) init();
    d.Rec.Name = getname();
    d.Channels = getnch() & 0xFF;
    d.DloAbout = about;
    d.DloDatain = datain;
    d.DloDone = done;
}

std::string ChannelNames(int count) {
    std::string names;
    for (int n = 1; n <= count; ++n) names += "DLOP input " + std::to_string(n) + " status|";
    return names;
}

void Destroy(TModuleRecord* rec) {
    std::unique_ptr<TDetails> d(&Of(rec));
    // Also a library that reported no channels: it was told DLO_init, so it is told DLO_done.
    if (d->DllHandle && d->DloDone) d->DloDone();
    d->DllHandle.reset();
}

// The level as DLO_datain takes it: 0 stays 0, 1..254 go one up and 255 becomes 1. The DLOPs
// in use depend on this.
int32_t SentLevel(int level) {
    if (level == 0) return 0;
    return level == MaxLevel ? 1 : level + 1;
}

uint8_t Action(TModuleRecord* rec, int32_t input, int32_t, const char*, const char*, FwValue* values) {
    TDetails& d = Of(rec);
    if (d.Channels == 0) return 0;
    // Samples above the range would give levels past 255, which no DLOP expects.
    auto level = static_cast<uint8_t>(std::min(MeanOf1024(values) / 20, MaxLevel));
    level = fw_master_level(level, d.Settings->MasterLevel(), d.Settings->Blackout);
    uint8_t& last = d.LastLevels[static_cast<size_t>(input - 1)];
    if (level == last) return 0;
    last = level;
    d.DloDatain(input, SentLevel(level));
    return 0;
}

// A universe of its own, named after the library: the channels its pins drive, as last handed
// over; those beyond the pins stay dark.
int32_t Sent(TModuleRecord* rec, char* universe, int32_t size, uint8_t* levels, int32_t* first, int32_t* count) {
    TDetails& d = Of(rec);
    const int pins = std::min(d.Channels, FW_MAX_PINS);
    if (pins == 0 || size < 1) return 0;
    const std::string name = std::string("DLOP ") + d.Rec.Name;
    const size_t length = std::min(name.size(), static_cast<size_t>(size - 1));
    std::copy_n(name.data(), length, universe);
    universe[length] = '\0';
    std::fill_n(levels, FW_UNIVERSE_SIZE, uint8_t{0});
    std::copy_n(d.LastLevels.begin(), pins, levels);
    *first = 1;
    *count = pins;
    return 1;
}

void Show(TModuleRecord* rec, void*) {
    TDetails& d = Of(rec);
    if (d.Channels > 0 && d.DloAbout) d.DloAbout();
}

} // namespace

TModuleRecord* TDlopModuleKind::Create(TModule& module, const TExternal& entry, void* panel, TModuleOps& ops) {
    auto d = std::make_unique<TDetails>();
    d->DllPath = entry.Path();
    d->Settings = &module.Desktop().Host().Settings;
    Load(*d);
    const bool loaded = d->DllHandle != nullptr;
    const int pins = std::min(d->Channels, FW_MAX_PINS);
    d->InputNames = ChannelNames(pins);

    FillBuiltInRecord(d->Rec, panel,
                      {.Name = loaded ? d->Rec.Name : DlopNotLoadedName, .InputCount = pins,
                       .InputNames = d->InputNames.c_str(), .OutputCount = 0, .OutputNames = "", .Data = d.get(),
                       .HasSettings = loaded});
    BindQuietOperations(ops);
    ops.destroy = Destroy;
    ops.action = Action;
    ops.show = Show;
    ops.sent = Sent;

    // Every channel the library has starts dark, also those beyond the pins.
    if (loaded)
        for (int n = 1; n <= d->Channels; ++n) d->DloDatain(n, 0);
    return &d.release()->Rec;
}

} // namespace fw
