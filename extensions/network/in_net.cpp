// A DMX input: up to 64 outputs give a run of channels of one universe as levels. Built three
// times, as in_artnet.dll, (with NET_SACN) in_sacn.dll and (with NET_OLA) in_ola.dll, which takes
// an OLA universe from the daemon and so from every interface OLA reads (a console on a USB
// widget, Art-Net, sACN, ...).
#include <chrono>
#include <string>

#include "dmx_input.h"
#include "fw_plugin.h"
#include "net_view.h"

namespace {

#if defined(NET_OLA)
constexpr fwnet::Protocol ThisProtocol = fwnet::Protocol::Ola;
constexpr const char* MenuEntry = "IOLA in|Network";
constexpr const char* ModuleName = "OLA in";
#elif defined(NET_SACN)
constexpr fwnet::Protocol ThisProtocol = fwnet::Protocol::Sacn;
constexpr const char* MenuEntry = "IsACN (E1.31) in|Network";
constexpr const char* ModuleName = "sACN in";
#else
constexpr fwnet::Protocol ThisProtocol = fwnet::Protocol::ArtNet;
constexpr const char* MenuEntry = "IArt-Net in|Network";
constexpr const char* ModuleName = "Art-Net in";
#endif

// As the outputs: 64 pins, the channel count says how many of them give channels.
const std::string& OutputNames() {
    static const std::string names = fwnet::NumberedPinNames("output", fwnet::MaxChannels);
    return names;
}

fwnet::InputInstance* InstanceOf(TModuleRecord* rec) { return &fwkit::Of<fwnet::InputInstance>(rec); }

} // namespace

FW_INIT_EXPORT(MenuEntry)

FW_EXPORT TModuleRecord* FW_CALL create(void* panel) {
    fwnet::InputInstance* instance = fwnet::CreateInputInstance(ThisProtocol);
    fw_fill_record(&instance->rec, panel, ModuleName, 0, "", fwnet::MaxChannels, OutputNames().c_str(), instance,
                   FW_VIEW_FLAG);
    return &instance->rec;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord* rec) {
    fwnet::InputInstance* instance = InstanceOf(rec);
    fw_delete_view(instance->view);
    fwnet::DestroyInputInstance(instance);
}

// The outputs of a pass are asked for in their order: an output no later than the last one
// asked for begins the next pass, which takes the frame the listener handed over since.
FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t, int32_t output, const char*, const char*,
                                 FwValue* values) {
    fwnet::InputInstance* instance = InstanceOf(rec);
    if (output < 1 || output > instance->settings.channels) return 0;
    if (output <= instance->lastOutput) {
        instance->passTime = std::chrono::steady_clock::now();
        fwnet::TakeFrame(instance, instance->passTime);
    }
    instance->lastOutput = output;
    fwnet::FillLevel(values, fwnet::OutputLevel(instance, output, instance->passTime));
    return 1;
}

FW_VIEW_EXPORTS(fwnet::InputInstance, fwnet::ShowInputView)

FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    fwnet::ApplyInputSettings(InstanceOf(rec), fwnet::ParseInputSettings(ThisProtocol, settings));
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    return fwkit::CopyOut(fwnet::FormatInputSettings(ThisProtocol, InstanceOf(rec)->settings), buffer, size);
}

// The panel shows as many outputs as the module gives channels.
FW_EXPORT void FW_CALL pins(TModuleRecord* rec, int32_t*, int32_t* outputs) { *outputs = InstanceOf(rec)->settings.channels; }

// Called before the library is unloaded: the feed's threads must not outlive its code.
FW_EXPORT void FW_CALL finish() { fwnet::StopListeners(); }
