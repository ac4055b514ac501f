// The exports every live module makes the same way, for a module type T that holds its record
// first, its fields in `fields` and its view in `view`. Include once, after T is complete.
#pragma once

#include <new>

#include "live_view.h"

namespace live {

template <typename T> T& Of(TModuleRecord* rec) { return *static_cast<T*>(rec->Data); }

// create: the instance with its defaults.
template <typename T> TModuleRecord* Create(void* panel) {
    T* m = new (std::nothrow) T;
    if (!m) return nullptr;
    m->Setup(panel);
    ReadFields(m->fields, "", true);
#ifdef LIVE_HAS_VIEW
    m->rec.HasSettings = 1;
#endif
    return &m->rec;
}

template <typename T> void Destroy(TModuleRecord* rec) { delete &Of<T>(rec); }

template <typename T> void ShowFields(TModuleRecord* rec, void* window, const char* objectName, const char* note) {
#ifdef LIVE_HAS_VIEW
    T& m = Of<T>(rec);
    constexpr int count = static_cast<int>(sizeof m.fields / sizeof m.fields[0]);
    if (!m.view) m.view = ShowFieldsView(window, m.fields, count, objectName, note);
#else
    (void)rec; (void)window; (void)objectName; (void)note;
#endif
}

template <typename T> void Hide(TModuleRecord* rec) {
#ifdef LIVE_HAS_VIEW
    T& m = Of<T>(rec);
    if (m.view) HideView(m.view);
    m.view = nullptr;
#else
    (void)rec;
#endif
}

} // namespace live

// init, create, destroy and save of a module type T, and the clock seam.
#define LIVE_MODULE_EXPORTS(T, entry)                                                            \
    FW_EXPORT int32_t FW_CALL init(char* buffer, int32_t size) { return fw_write_entry(entry, buffer, size); } \
    FW_EXPORT TModuleRecord* FW_CALL create(void* panel) { return live::Create<T>(panel); }     \
    FW_EXPORT void FW_CALL destroy(TModuleRecord* rec) { live::Destroy<T>(rec); }                \
    FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {             \
        return live::WriteFields(live::Of<T>(rec).fields, buffer, size);                         \
    }                                                                                            \
    LIVE_CLOCK_SEAM

// show for a module whose own view make(window, T&) builds; kept in T::view until hide.
#ifdef LIVE_HAS_VIEW
#define LIVE_VIEW_SHOW_EXPORT(T, make)                                                           \
    FW_EXPORT void FW_CALL show(TModuleRecord* rec, void* window) {                              \
        T& m = live::Of<T>(rec);                                                                 \
        if (!m.view) m.view = make(window, m);                                                   \
    }
#else
#define LIVE_VIEW_SHOW_EXPORT(T, make) FW_EXPORT void FW_CALL show(TModuleRecord*, void*) {}
#endif

// The exports of a module whose view is its form of fields.
#define LIVE_FIELD_MODULE_EXPORTS(T, entry, viewName, note)                                   \
    LIVE_MODULE_EXPORTS(T, entry)                                                                \
    FW_EXPORT void FW_CALL show(TModuleRecord* rec, void* window) {                              \
        live::ShowFields<T>(rec, window, viewName, note);                                        \
    }                                                                                            \
    FW_EXPORT void FW_CALL hide(TModuleRecord* rec) { live::Hide<T>(rec); }                      \
    FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {                      \
        live::ReadFields(live::Of<T>(rec).fields, settings, true);                               \
    }

// A source of count outputs: output k (from 1) sends every sample at Level(T&, k), kept within
// 0..5119; another output sends nothing.
#define LIVE_SOURCE_ACTION(T, count)                                                             \
    FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t, int32_t output, const char*, const char*, \
                                     FwValue* values) {                                          \
        if (output < 1 || output > (count)) return 0;                                            \
        live::Fill(values, Level(live::Of<T>(rec), output));                                     \
        return 1;                                                                                \
    }

// A processor of one input and one output whose view is its form of fields: every arrival goes
// to Process(T&, values), whatever its input, and what that returns is the action's result.
#define LIVE_PROCESSOR_EXPORTS(T, entry, viewName, note)                                      \
    LIVE_FIELD_MODULE_EXPORTS(T, entry, viewName, note)                                          \
    FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t, int32_t, const char*, const char*, \
                                     FwValue* values) {                                          \
        return Process(live::Of<T>(rec), values);                                                \
    }
