// The exports every live module makes the same way, for a module type T that holds its record
// first, its fields in `fields` and its view in `view`. Include once, after T is complete.
#pragma once

#include <new>

#include "live_view.h"

namespace live {

using fwkit::Of;

// create: the instance with its defaults.
template <typename T> TModuleRecord* Create(void* panel) {
    T* m = new (std::nothrow) T;
    if (!m) return nullptr;
    m->Setup(panel);
    ReadFields(m->fields, "", true);
    return &m->rec;
}

template <typename T> void Destroy(TModuleRecord* rec) { delete &Of<T>(rec); }

// The form of T's fields, under a note that tells what the module does.
template <typename T, const char* objectName, const char* note> void* ShowFields(T& m, void* window) {
    return ShowFieldsView(window, m.fields, static_cast<int>(std::size(m.fields)), objectName, note);
}

} // namespace live

// init, create, destroy and save of a module type T, and the clock seam.
#define LIVE_MODULE_EXPORTS(T, entry)                                                            \
    FW_INIT_EXPORT(entry)                                                                        \
    FW_EXPORT TModuleRecord* FW_CALL create(void* panel) { return live::Create<T>(panel); }     \
    FW_EXPORT void FW_CALL destroy(TModuleRecord* rec) { live::Destroy<T>(rec); }                \
    FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {             \
        return live::WriteFields(live::Of<T>(rec).fields, buffer, size);                         \
    }                                                                                            \
    LIVE_CLOCK_SEAM

// The exports of a module whose view is its form of fields.
#define LIVE_FIELD_MODULE_EXPORTS(T, entry, viewName, note)                                   \
    LIVE_MODULE_EXPORTS(T, entry)                                                                \
    [[maybe_unused]] constexpr char T##ViewName[] = viewName, T##Note[] = note; /* no views: unused */ \
    FW_VIEW_EXPORTS(T, (live::ShowFields<T, T##ViewName, T##Note>))                              \
    FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {                      \
        live::ReadFields(live::Of<T>(rec).fields, settings, true);                               \
    }

// A source of count outputs: output k (from 1) sends every sample at Level(T&, k), kept within
// 0..FW_MAX_LEVEL; another output sends nothing.
#define LIVE_SOURCE_ACTION(T, count) FW_SOURCE_ACTION(T, count, Level)

// A processor of one input and one output whose view is its form of fields: every arrival goes
// to Process(T&, values), whatever its input, and what that returns is the action's result.
#define LIVE_PROCESSOR_EXPORTS(T, entry, viewName, note)                                      \
    LIVE_FIELD_MODULE_EXPORTS(T, entry, viewName, note)                                          \
    FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t, int32_t, const char*, const char*, \
                                     FwValue* values) {                                          \
        return Process(live::Of<T>(rec), values);                                                \
    }
