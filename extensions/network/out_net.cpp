// A DMX output: up to 64 inputs drive a run of channels of one universe. Built three times, as
// out_artnet.dll, (with NET_SACN) out_sacn.dll and (with NET_OLA) out_ola.dll, which hands the
// frames to OLA's daemon and so to every interface OLA drives.
#include <string>

#include "fw_plugin.h"
#include "net_core.h"
#include "net_view.h"

namespace {

#if defined(NET_OLA)
constexpr fwnet::Protocol ThisProtocol = fwnet::Protocol::Ola;
constexpr const char* MenuEntry = "OOLA|Network";
constexpr const char* ModuleName = "OLA";
#elif defined(NET_SACN)
constexpr fwnet::Protocol ThisProtocol = fwnet::Protocol::Sacn;
constexpr const char* MenuEntry = "OsACN (E1.31)|Network";
constexpr const char* ModuleName = "sACN";
#else
constexpr fwnet::Protocol ThisProtocol = fwnet::Protocol::ArtNet;
constexpr const char* MenuEntry = "OArt-Net|Network";
constexpr const char* ModuleName = "Art-Net";
#endif

// Pins are fixed when the module is made, before its settings arrive: there are always 64,
// and the channel count says how many of them drive channels.
const std::string& InputNames() {
    static const std::string names = fwnet::NumberedPinNames("input", fwnet::MaxChannels);
    return names;
}

fwnet::Instance* InstanceOf(TModuleRecord* rec) { return &fwkit::Of<fwnet::Instance>(rec); }

} // namespace

FW_INIT_EXPORT(MenuEntry)

FW_EXPORT TModuleRecord* FW_CALL create(void* panel) {
    fwnet::Instance* instance = fwnet::CreateInstance(ThisProtocol);
    fw_fill_record(&instance->rec, panel, ModuleName, fwnet::MaxChannels, InputNames().c_str(), 0, "", instance,
                   FW_VIEW_FLAG);
    return &instance->rec;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord* rec) {
    fwnet::Instance* instance = InstanceOf(rec);
    fw_delete_view(instance->view);
    fwnet::DestroyInstance(instance);
}

FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t input, int32_t, const char*, const char*,
                                 FwValue* values) {
    fwnet::WriteInput(InstanceOf(rec), input, values);
    return 0;
}

FW_VIEW_EXPORTS(fwnet::Instance, fwnet::ShowView)

FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    fwnet::ApplySettings(InstanceOf(rec), fwnet::ParseSettings(ThisProtocol, settings));
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    return fwkit::CopyOut(fwnet::FormatSettings(ThisProtocol, InstanceOf(rec)->settings), buffer, size);
}

// The panel shows as many inputs as the module drives channels.
FW_EXPORT void FW_CALL pins(TModuleRecord* rec, int32_t* inputs, int32_t*) { *inputs = InstanceOf(rec)->settings.channels; }

FW_EXPORT int32_t FW_CALL sent(TModuleRecord* rec, char* universe, int32_t size, uint8_t* levels, int32_t* first,
                               int32_t* count) {
    const fwnet::Instance* instance = InstanceOf(rec);
    std::string name;
    if (size < 1 || !fwnet::Sent(instance, name, levels)) return 0;
    universe[fwkit::CopyOut(name, universe, size - 1)] = '\0';
    *first = instance->settings.first;
    *count = instance->settings.channels;
    return 1;
}

FW_EXPORT void FW_CALL master(int32_t level, uint8_t blackout) { fwnet::SetMaster(level, blackout != 0); }

// Called before the library is unloaded: the sender must not outlive its code.
FW_EXPORT void FW_CALL finish() { fwnet::StopSender(); }
