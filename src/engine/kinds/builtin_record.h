#pragma once
// What every built-in kind fills in the same way: the host's own layout (all five values -1),
// no host callbacks, and show, hide, open and save that do nothing (a kind binds its own where
// it has one).

#include <flarewave/module.h>

#include "engine/module/module.h"

namespace fw {

struct TBuiltInRecord {
    const char* Name;
    int32_t InputCount;
    const char* InputNames;
    int32_t OutputCount;
    const char* OutputNames;
    void* Data;
    bool HasSettings = false;
};

inline void FillBuiltInRecord(TModuleRecord& rec, void* panel, const TBuiltInRecord& fields) {
    rec.Handle = panel;
    rec.Name = fields.Name;
    rec.HasSettings = fields.HasSettings ? 1 : 0;
    rec.Width = rec.Height = rec.InputsTop = rec.TitleTop = rec.OutputsTop = -1;
    rec.InputCount = fields.InputCount;
    rec.OutputCount = fields.OutputCount;
    rec.InputNames = fields.InputNames;
    rec.OutputNames = fields.OutputNames;
    rec.Data = fields.Data;
    rec.HostCallbacks = nullptr;
}

inline void BindQuietOperations(TModuleOps& ops) {
    ops.show = [](TModuleRecord*, void*) {};
    ops.hide = [](TModuleRecord*) {};
    ops.open = [](TModuleRecord*, const char*) {};
    ops.save = [](TModuleRecord*, char*, int32_t) -> int32_t { return 0; };
}

} // namespace fw
