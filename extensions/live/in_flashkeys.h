// The flash keys' state, shared by the module and its view.
#pragma once

#include "live_module.h"

namespace flash {

constexpr int Count = 8;
const char* const ModeNames[] = {"momentary", "toggle"};
enum Mode { Momentary, Toggle };

struct Keys {
    TModuleRecord rec; // first: the record's address is the instance's
    int32_t key[Count] = {};   // virtual-key codes, 0 for none
    int32_t mode[Count] = {};
    int32_t level[Count] = {}; // the level while on
#define FLASH_FIELDS(n, vk)                                                                    \
    {fwkit::Int("k" #n, 0, 255, vk), "Key " #n, &key[n - 1]},                                  \
    {fwkit::Name("m" #n, ModeNames, Momentary), "Mode " #n, &mode[n - 1]},                     \
    {fwkit::Int("l" #n, 0, FW_MAX_LEVEL, FW_MAX_LEVEL), "Level " #n, &level[n - 1]}
    // The digit keys 1 to 8 until the user assigns others.
    live::Field fields[3 * Count] = {FLASH_FIELDS(1, '1'), FLASH_FIELDS(2, '2'), FLASH_FIELDS(3, '3'),
                                     FLASH_FIELDS(4, '4'), FLASH_FIELDS(5, '5'), FLASH_FIELDS(6, '6'),
                                     FLASH_FIELDS(7, '7'), FLASH_FIELDS(8, '8')};
#undef FLASH_FIELDS
    bool on[Count] = {};
    bool down[Count] = {};
    int learning = -1; // the key the next press is assigned to, or -1
    void* view = nullptr;

    void Setup(void* panel) {
        live::FillRecord(rec, panel, "Flash Keys", 0, "", Count,
                         "flash 1|flash 2|flash 3|flash 4|flash 5|flash 6|flash 7|flash 8|", this);
    }
    // A press or a release of a key; bit 31 of the key data tells a release.
    void Take(uint32_t vk, int32_t keyData) {
        const bool release = (static_cast<uint32_t>(keyData) & 0x80000000u) != 0;
        if (learning >= 0) {
            if (release) return;
            key[learning] = static_cast<int32_t>(vk & 0xFF);
            down[learning] = true; // its release turns nothing off
            learning = -1;
            return;
        }
        for (int k = 0; k < Count; ++k) {
            if (key[k] == 0 || static_cast<uint32_t>(key[k]) != vk) continue;
            if (release) {
                down[k] = false;
                if (mode[k] == Momentary) on[k] = false;
            } else if (!down[k]) { // a held key repeats its press
                down[k] = true;
                on[k] = mode[k] == Toggle ? !on[k] : true;
            }
        }
    }
};

void* ShowView(Keys& keys, void* window);

} // namespace flash
