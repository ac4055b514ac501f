// The instance side of DMX in, whatever feeds it: what the pass reads and when the levels fall.
#include "dmx_input.h"

#include "fw_plugin.h"

namespace fwnet {

using Clock = std::chrono::steady_clock;

uint16_t InputUniverseNumber(Protocol protocol, const InputSettings& s) {
    if (protocol != Protocol::ArtNet) return static_cast<uint16_t>(s.universe);
    // Net sits above two fields of four bits: net 1, subnet 2, universe 3 give 256 + 32 + 3 = 291.
    // A subnet or universe above 15 would spill into the field above.
    return static_cast<uint16_t>(s.net << 8 | s.subnet << 4 | s.universe);
}

InputInstance* CreateInputInstance(Protocol protocol) {
    auto* instance = new InputInstance;
    instance->protocol = protocol;
    instance->settings = DefaultInputSettings(protocol);
    // Joined last, because the feed picks the universe by the settings. A failed join still yields
    // an instance, with the reason kept for its status.
    instance->listenError = TheFeed().Join(instance);
    return instance;
}

void DestroyInputInstance(InputInstance* instance) {
    // Leaving takes the instance off its universe's users under the feed's lock, so the thread
    // cannot publish into it once it is deleted.
    TheFeed().Leave(instance);
    delete instance;
}

void ApplyInputSettings(InputInstance* instance, const InputSettings& settings) {
    // Equal settings are skipped only while listening, so applying them again retries a join that
    // failed.
    if (settings == instance->settings && instance->listener) return;
    TheFeed().Leave(instance);
    instance->settings = settings;
    instance->listenError = TheFeed().Join(instance);
}

void PublishFrame(InputInstance& instance, const DmxFrame& levels, bool live) {
    InputFrame& frame = instance.latest.Back();
    frame.levels = levels;
    frame.live = live;
    instance.latest.Publish();
}

void TakeFrame(InputInstance* instance, Clock::time_point now) {
    // A frame that is not live is taken too but does not renew lastLive, so the loss time runs on
    // from the last live one.
    if (instance->latest.Update() && instance->latest.Front().live) {
        instance->lastLive = now;
        instance->everLive = true;
    }
}

FwValue OutputLevel(InputInstance* instance, int output, Clock::time_point now) {
    const InputSettings& s = instance->settings;
    if (output < 1 || output > s.channels) return 0;
    const InputFrame& frame = instance->latest.Front();
    if (s.onLoss == OnLoss::Zero &&
        (!instance->everLive || now - instance->lastLive > std::chrono::milliseconds(s.lossMs)))
        return 0;
    // Both first and output count from 1: first 10 and output 3 give index 11, the twelfth
    // channel. Outputs past the universe's end send 0.
    const int channel = s.first - 1 + output - 1;
    return channel < UniverseSize ? LevelOfDmx(frame.levels[static_cast<size_t>(channel)]) : 0;
}

void StopListeners() { TheFeed().Stop(); }

FW_VECTOR_CLONES
void FillLevel(FwValue* values, FwValue level) { fw_fill_values(values, level); }

InputStatus StatusOf(const InputInstance* instance) {
    InputStatus status = TheFeed().Status(instance);
    if (!instance->listener) status.error = instance->listenError.empty() ? "Not listening" : instance->listenError;
    return status;
}

} // namespace fwnet
