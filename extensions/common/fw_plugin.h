/*
 * What the shipped module plug-ins share, in C and C++ alike: the menu entry and settings text
 * into the host's buffer, the record with the default layout, pin names, value arrays and their
 * mean. Built on the public header alone; each library compiles its own copy. The settings
 * table is in fw_settings.h, the views' part in fw_view.h.
 */
#ifndef FLAREWAVE_FW_PLUGIN_H
#define FLAREWAVE_FW_PLUGIN_H

#include <stdlib.h>
#include <string.h>

#include <flarewave/module.h>

/* Copies length bytes of text into a buffer of size bytes (no terminator) and returns the count. */
static inline int32_t fw_copy_text(const char *text, size_t length, char *buffer, int32_t size) {
    size_t room = size > 0 ? (size_t)size : 0;
    size_t n = length < room ? length : room;
    if (n > 0) memcpy(buffer, text, n);
    return (int32_t)n;
}

/* init: the menu entry, "<category><caption>|<group>", into the host's buffer. */
static inline int32_t fw_write_entry(const char *entry, char *buffer, int32_t size) {
    return fw_copy_text(entry, strlen(entry), buffer, size);
}

/* init of a module listed by the menu entry "<category><caption>|<group>". */
#define FW_INIT_EXPORT(entry)                                                                     \
    FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) { return fw_write_entry(entry, buffer, size); }

/* create: every field of the record, with the default layout (-1 everywhere). */
static inline void fw_fill_record(TModuleRecord *rec, void *panel, const char *name, int32_t inputs,
                                  const char *inputNames, int32_t outputs, const char *outputNames,
                                  void *data, int hasSettings) {
    rec->Handle = panel;
    rec->Name = name;
    rec->HasSettings = hasSettings ? 1 : 0;
    rec->Width = rec->Height = rec->InputsTop = rec->TitleTop = rec->OutputsTop = -1;
    rec->InputCount = inputs;
    rec->OutputCount = outputs;
    rec->InputNames = inputNames;
    rec->OutputNames = outputNames;
    rec->Data = data;
    rec->LoadDesktop = NULL;
    rec->HostCallbacks = NULL;
}

/* create: a zeroed instance of size bytes that begins with its record, the record filled in for a
   module without settings (Data is the instance); null without memory. destroy frees it. */
static inline TModuleRecord *fw_calloc_module(size_t size, void *panel, const char *name, int32_t inputs,
                                              const char *inputNames, int32_t outputs,
                                              const char *outputNames) {
    TModuleRecord *rec = (TModuleRecord *)calloc(1, size);
    if (rec) fw_fill_record(rec, panel, name, inputs, inputNames, outputs, outputNames, rec, 0);
    return rec;
}

/* "x|x|...|" for count pins named by one letter; names holds at least 2 * count + 1 chars. */
static inline const char *fw_letter_pin_names(char *names, int count, char letter) {
    for (int i = 0; i < count; i++) {
        names[2 * i] = letter;
        names[2 * i + 1] = '|';
    }
    names[2 * (count > 0 ? count : 0)] = '\0';
    return names;
}

/* On a function that runs over every sample of the pass: built for AVX2 as well and taken where
   the processor has it (one multiversioning scheme for every shipped plug-in). Not in the
   thread sanitizer build, whose loader would run the instrumented clone chooser before the
   sanitizer is up. */
#if defined(__x86_64__) && defined(__ELF__) && !defined(FW_SANITIZE_THREAD)
#define FW_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FW_VECTOR_CLONES
#endif

/* Every sample of an array at one level. */
static inline void fw_fill_values(FwValue *values, FwValue level) {
    for (int i = 0; i < FW_VALUE_COUNT; i++) values[i] = level;
}

/* The mean of an array as the host rounds it: halves go to the even neighbour. It is the level
   the array's pin shows. */
static inline uint16_t fw_mean_level(const FwValue *values) {
    uint32_t sum = 0;
    for (int i = 0; i < FW_VALUE_COUNT; i++) sum += values[i];
    const uint32_t mean = sum / FW_VALUE_COUNT, rest = sum % FW_VALUE_COUNT;
    const int up = rest > FW_VALUE_COUNT / 2 || (rest == FW_VALUE_COUNT / 2 && (mean & 1u));
    return (uint16_t)(mean + (uint32_t)up);
}

/* A level kept within 0..FW_MAX_LEVEL. */
static inline FwValue fw_clamp_level(long level) {
    return (FwValue)(level < 0 ? 0 : level > FW_MAX_LEVEL ? FW_MAX_LEVEL : level);
}

/* init and create of a module that keeps nothing but its record. */
#define FW_RECORD_ONLY_EXPORTS(entry, name, inputs, inputNames, outputs, outputNames)               \
    FW_INIT_EXPORT(entry)                                                                         \
    FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {                                        \
        return fw_calloc_module(sizeof(TModuleRecord), panel, name, inputs, inputNames, outputs,  \
                                outputNames);                                                     \
    }

/* destroy, open and save of a module made by fw_calloc_module that has no settings. */
#define FW_PLAIN_MODULE_EXPORTS                                                                   \
    FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { free(rec); }                             \
    FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) {                       \
        (void)rec;                                                                                \
        (void)settings;                                                                           \
    }                                                                                             \
    FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {              \
        (void)rec;                                                                                \
        (void)buffer;                                                                             \
        (void)size;                                                                               \
        return 0;                                                                                 \
    }

/* Whether the library is built with the program's Qt and so has settings views: fw_add_extension
   defines FW_HAS_VIEW for a plug-in with VIEW sources. */
#ifdef FW_HAS_VIEW
#define FW_VIEW_FLAG 1
/* hide(): the view show() made goes, with all it holds (fw_view.cpp). */
FW_EXTERN_C void fw_delete_view(void *view);
#else
#define FW_VIEW_FLAG 0
static inline void fw_delete_view(void *view) { (void)view; } /* there are none */
#endif

#ifdef __cplusplus
#include <array>
#include <new>
#include <string_view>

namespace fwkit {

inline int32_t CopyOut(std::string_view text, char* buffer, int32_t size) {
    return fw_copy_text(text.data(), text.size(), buffer, size);
}

// The instance of module type T behind a record; T holds its record in `rec`.
template <typename T> T& Of(TModuleRecord* rec) { return *static_cast<T*>(rec->Data); }

// create: a new instance with its record in the default layout, with a settings button when
// the library has views; null without memory.
template <typename T>
T* New(void* panel, const char* name, int32_t inputs, const char* inputNames, int32_t outputs,
       const char* outputNames) {
    T* m = new (std::nothrow) T;
    if (m) fw_fill_record(&m->rec, panel, name, inputs, inputNames, outputs, outputNames, m, FW_VIEW_FLAG);
    return m;
}

// create for a module that needs nothing more than New.
template <typename T>
TModuleRecord* Create(void* panel, const char* name, int32_t inputs, const char* inputNames, int32_t outputs,
                      const char* outputNames) {
    T* m = New<T>(panel, name, inputs, inputNames, outputs, outputNames);
    return m ? &m->rec : nullptr;
}

// hide(): the view of a module that keeps it in T::view goes.
template <typename T> void HideView(T& m) {
    fw_delete_view(m.view);
    m.view = nullptr;
}

// action of a display: what arrived at an input (from 1) is kept as its level; nothing goes out.
template <size_t N> uint8_t TakeLevel(std::array<uint16_t, N>& levels, int32_t input, const FwValue* values) {
    if (input >= 1 && input <= static_cast<int32_t>(N)) levels[static_cast<size_t>(input - 1)] = fw_mean_level(values);
    return 0;
}

// action of a source of count outputs: output k (from 1) sends every sample at level(k), kept
// within 0..FW_MAX_LEVEL; another output sends nothing.
template <typename Level> uint8_t SendLevel(int32_t output, int32_t count, FwValue* values, Level level) {
    if (output < 1 || output > count) return 0;
    fw_fill_values(values, fw_clamp_level(level(output)));
    return 1;
}

// A scale the program shows levels on as numbers, as its pins do: (level + add) * times / per.
struct Scale {
    const char* name;    // in settings texts
    const char* caption; // in views
    const char* suffix;  // after the number
    int add, times, per;
};

// In the order views offer them.
inline constexpr Scale Scales[] = {
    {"percent", "0 - 100 (%)", " %", 1, 10, 512}, // (level + 1) / 51.2
    {"dmx", "0 - 255 (DMX)", "", 0, 1, 20},
    {"midi", "0 - 127 (MIDI)", "", 0, 1, 40},
    {"512", "0 - 512 (original)", "", 1, 1, 10},
};
inline constexpr int ScaleCount = static_cast<int>(std::size(Scales));
inline constexpr const char* ScaleNames[] = {Scales[0].name, Scales[1].name, Scales[2].name, Scales[3].name};
enum ScaleIndex : int32_t { Percent, Dmx, Midi, Original };

// The number shown for a level on scale s (an index of Scales).
inline int ScaledLevel(int level, int32_t s) {
    const Scale& scale = Scales[s];
    return (level + scale.add) * scale.times / scale.per;
}

} // namespace fwkit

// show and hide of a module type T that keeps its settings view in T::view, which
// make(T&, window) builds; without views both do nothing.
#define FW_VIEW_EXPORTS(T, make) FW_VIEW_SHOW_EXPORT(T, make) FW_VIEW_HIDE_EXPORT(T)
#ifdef FW_HAS_VIEW
#define FW_VIEW_SHOW_EXPORT(T, make)                                                            \
    FW_EXPORT void FW_CALL show(TModuleRecord* rec, void* window) {                              \
        T& m = fwkit::Of<T>(rec);                                                                \
        if (!m.view) m.view = make(m, window);                                                   \
    }
#else
#define FW_VIEW_SHOW_EXPORT(T, make) FW_EXPORT void FW_CALL show(TModuleRecord*, void*) {}
#endif
#define FW_VIEW_HIDE_EXPORT(T)                                                                  \
    FW_EXPORT void FW_CALL hide(TModuleRecord* rec) { fwkit::HideView(fwkit::Of<T>(rec)); }

// action of a source of type T with count outputs: output k (from 1) sends every sample at
// level(T&, k), kept within 0..FW_MAX_LEVEL; another output sends nothing.
#define FW_SOURCE_ACTION(T, count, level)                                                        \
    FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t, int32_t output, const char*, const char*, \
                                     FwValue* values) {                                          \
        T& m = fwkit::Of<T>(rec);                                                                \
        return fwkit::SendLevel(output, count, values, [&m](int32_t k) { return level(m, k); }); \
    }

// destroy of a module of type T made by New or Create.
#define FW_DELETE_EXPORT(T) \
    FW_EXPORT void FW_CALL destroy(TModuleRecord* rec) { delete &fwkit::Of<T>(rec); }

// destroy, action and the view's show and hide of a source of type T (as FW_SOURCE_ACTION).
#define FW_SOURCE_EXPORTS(T, count, level, make) \
    FW_DELETE_EXPORT(T) FW_SOURCE_ACTION(T, count, level) FW_VIEW_EXPORTS(T, make)

// init, create, destroy and action of a display of type T whose inputs keep their levels in the
// array T::level, and the show and hide of its view, which make(T&, window) builds.
#define FW_DISPLAY_EXPORTS(T, entry, name, inputNames, make)                                    \
    FW_INIT_EXPORT(entry)                                                                        \
    FW_EXPORT TModuleRecord* FW_CALL create(void* panel) {                                       \
        return fwkit::Create<T>(panel, name, static_cast<int32_t>(std::tuple_size_v<decltype(T::level)>), inputNames, 0, ""); \
    }                                                                                            \
    FW_DELETE_EXPORT(T)                                                                          \
    FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t input, int32_t, const char*, const char*, \
                                     FwValue* values) {                                          \
        return fwkit::TakeLevel(fwkit::Of<T>(rec).level, input, values);                         \
    }                                                                                            \
    FW_VIEW_EXPORTS(T, make)
#endif /* __cplusplus */

#endif /* FLAREWAVE_FW_PLUGIN_H */
