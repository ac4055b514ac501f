/*
 * Flarewave module plug-in interface.
 *
 * A module plug-in is a shared library named like "in_fader.dll" (the ".dll" name is kept on
 * every platform) that lies in the program folder or in its module/ folder. The host loads it
 * once at start-up, calls init() for its menu entry, and then drives each module instance
 * through the exports below on its main thread only; no export needs locking.
 *
 * The record layouts are a published binary interface: on a 32-bit target TModuleRecord is
 * 60 bytes and THostCallbacks 20 bytes, at the offsets checked at the end of this file.
 * On 64-bit targets the same fields keep their order with native pointer widths.
 */
#ifndef FLAREWAVE_MODULE_H
#define FLAREWAVE_MODULE_H

#include <stddef.h>
#include <stdint.h>

#define FW_API_VERSION_MAJOR 1
#define FW_API_VERSION_MINOR 0

/* Calling convention of every export and callback: C (caller removes the arguments). */
#if defined(_WIN32) && !defined(_WIN64)
#  define FW_CALL __cdecl
#else
#  define FW_CALL
#endif

#ifdef __cplusplus
#  define FW_EXTERN_C extern "C"
#else
#  define FW_EXTERN_C
#endif

/* Put in front of every export: FW_EXPORT int FW_CALL init(char *buffer, int size) */
#if defined(_WIN32)
#  define FW_EXPORT FW_EXTERN_C __declspec(dllexport)
#else
#  define FW_EXPORT FW_EXTERN_C __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One sample of a value array: a level from 0 to FW_MAX_LEVEL. */
typedef uint16_t FwValue;
/* The full level: a light at full, a fader at the top. */
#define FW_MAX_LEVEL 5119
/* A value array holds this many samples (2048 bytes). */
#define FW_VALUE_COUNT 1024
/* Size of every text buffer the host hands to init, save and savescene. */
#define FW_BUFFER_SIZE 65535
/* Most pins a module may have in one row. */
#define FW_MAX_PINS 64

/* Host callbacks: none acts at once; each records a request served after the processing pass. */
typedef void (FW_CALL *FwLoadDesktopFn)(const char *fileName);
typedef void (FW_CALL *FwNextSceneFn)(void);
typedef void (FW_CALL *FwNextProgramFn)(void);
typedef void (FW_CALL *FwSetFadeTimeFn)(int32_t fadeTimeMs);
/* absolute nonzero: index is a program index; zero: index is a step from the current program. */
typedef void (FW_CALL *FwSelectProgramFn)(int32_t index, uint8_t absolute);

typedef struct THostCallbacks {
    uint8_t Filled;                       /* host: 1 once the host has filled the record */
    uint8_t Reserved[3];
    FwNextSceneFn NextScene;              /* host */
    FwNextProgramFn NextProgram;          /* host */
    FwSetFadeTimeFn SetFadeTime;          /* host */
    FwSelectProgramFn *SelectProgramSlot; /* module: a cell of its own, or null; host writes into it */
} THostCallbacks;

typedef struct TModuleRecord {
    void *Handle;             /* module: the panel handle create() received; host never reads it */
    const char *Name;         /* module: initial title and status-bar name; valid until destroy */
    uint8_t HasSettings;      /* module: nonzero shows a settings button that calls show() */
    uint8_t Reserved[3];
    int32_t Width;            /* module: requested panel width; negative counts as 0 */
    int32_t Height;           /* module: minimum panel height */
    int32_t InputsTop;        /* module: top of the input row; negative gives 8 */
    int32_t TitleTop;         /* module: top of the title; negative gives 8, -1 with inputs 32 */
    int32_t OutputsTop;       /* module: top of the output row; negative gives title top + 24 */
    int32_t InputCount;       /* module: 0..64, fixed after create */
    int32_t OutputCount;      /* module: 0..64, fixed after create */
    const char *InputNames;   /* module: "name|name|..." read once at create, pin hints */
    const char *OutputNames;  /* module: the same for the outputs */
    void *Data;               /* module: private */
    FwLoadDesktopFn LoadDesktop;    /* host: written right after create returns */
    THostCallbacks *HostCallbacks;  /* module: a record it owns, or null; host fills it */
} TModuleRecord;

/*
 * Exports of a module plug-in, looked up by these names.
 * init, create, destroy, action, open and save are required; show and hide when HasSettings is
 * set; openscene and savescene together or not at all (they make a module take part in scenes);
 * keyboard, finish, master and sent are optional.
 */

/* Once per library at start-up: write "<category><caption>|<group>" (category P process,
   O output, anything else input) and return its length; 0 lists the module in no menu. */
typedef int32_t (FW_CALL *FwInitFn)(char *buffer, int32_t size);
/* Once per instance: the panel is parented and hidden; return a record with every field set.
   panel is a handle that names the module's panel, never null, distinct for every panel and
   valid until destroy returns. Store it in Handle; compare it; do not draw on it or hand it to
   the window system: panels are painted by the host as parts of one desktop surface, on every
   platform, so that nothing of a module can stand between the user's pointer and the desktop.
   What a module shows of itself goes into the details window that show() receives. */
typedef TModuleRecord *(FW_CALL *FwCreateFn)(void *panel);
/* Once, after hide (if shown) and after every link and pin of the module is gone. */
typedef void (FW_CALL *FwDestroyFn)(TModuleRecord *rec);
/* Processing. input 0 for a source, else the input (from 1) the values arrived at; output from 1
   (0 when the module has no outputs). values is a fresh copy the module may overwrite; returning
   nonzero sends it on out of that output. linkedInputs / linkedOutputs hold "1|" per linked pin
   and "|" per unlinked pin. */
typedef uint8_t (FW_CALL *FwActionFn)(TModuleRecord *rec, int32_t input, int32_t output,
                                      const char *linkedInputs, const char *linkedOutputs,
                                      FwValue *values);
/* The settings button was clicked: put the settings view into the given window, the client
   area of a details window that is the module's until hide(). window is the area's native
   window handle: an HWND on Windows; on X11 the X window id (cast from void *). The window
   sizes itself to what the module puts into it, at show().
   - A plug-in built against the host's Qt 6 (the same major version, linked dynamically, so it
     shares the host's Qt libraries and application object) takes the area as a widget:
         QWidget *area = QWidget::find((WId)window);
     and makes its view a child of it (new QWidget(area), then adjustSize() and show()).
   - A plug-in without Qt may create a child window of its own in it with the native API.
   Everything the module made there it removes again in hide(). */
typedef void (FW_CALL *FwShowFn)(TModuleRecord *rec, void *window);
/* The window is being taken from the module (before it serves another module, before a second
   show() for the same module, when it is closed, and before destroy): remove the settings view. */
typedef void (FW_CALL *FwHideFn)(TModuleRecord *rec);
/* The module comes from a stored desktop: settings as save() wrote them, never null. */
typedef void (FW_CALL *FwOpenFn)(TModuleRecord *rec, const char *settings);
/* Write the settings text into buffer (size 65535, no terminator needed) and return its length.
   "|" and line breaks do not survive the desktop text format. */
typedef int32_t (FW_CALL *FwSaveFn)(TModuleRecord *rec, char *buffer, int32_t size);
/* Scene recall: data as savescene() wrote it, fade time 0..32767 ms, last argument always 0. */
typedef void (FW_CALL *FwOpenSceneFn)(TModuleRecord *rec, const char *data, int32_t fadeTimeMs,
                                      int32_t reserved);
/* Scene store: as save(). */
typedef int32_t (FW_CALL *FwSaveSceneFn)(TModuleRecord *rec, char *buffer, int32_t size);
/* Every key press and release: key is a virtual-key code, keyData has bit 31 set on release. */
typedef void (FW_CALL *FwKeyboardFn)(TModuleRecord *rec, uint32_t key, int32_t keyData);
/* Once per library at exit, after its last destroy, just before it is unloaded. */
typedef void (FW_CALL *FwFinishFn)(void);

/* Optional, for output modules: the grand master and the blackout of the main window. Called
   once after init and again at every change, on the main thread. level runs from 0 to
   FW_MASTER_FULL (full); blackout nonzero means every channel goes out at 0. An output applies
   them to what it sends (fw_master_level), never to its pins or to what other modules see; an
   output that does not export master is sent as it is. */
#define FW_MASTER_FULL 1000
typedef void (FW_CALL *FwMasterFn)(int32_t level, uint8_t blackout);

/* A DMX level (0..255) as the master lets it out: scaled and rounded, 0 in a blackout. */
static inline uint8_t fw_master_level(uint8_t dmx, int32_t level, uint8_t blackout) {
    if (blackout || level <= 0) return 0;
    if (level >= FW_MASTER_FULL) return dmx;
    return (uint8_t)((dmx * level + FW_MASTER_FULL / 2) / FW_MASTER_FULL);
}

/* Optional, for DMX output modules: what the module sends, for the host's DMX monitor. Asked on
   the main thread, at the graphics pace while the monitor shows, so it must be quick and must
   not block. The module writes
   - into universe (size bytes, at least FW_UNIVERSE_NAME_SIZE) the name of the universe it
     feeds as users read it, terminated: "Art-Net 0:0:1", "sACN 7", "OLA 1". Modules whose
     names are equal are shown as feeding one universe, so a frame that goes elsewhere than the
     default place carries that in its name ("Art-Net 0:0:1 to 10.0.0.5:6454");
   - into levels512 the FW_UNIVERSE_SIZE levels of that universe as they go out, the master
     applied (channel 1 first; channels it does not send as 0);
   - into first and count the run of channels (from 1) that this module's inputs feed.
   It returns nonzero, or 0 when it sends nothing now (no usable target): then the host shows
   nothing of it, as it shows nothing of a module that does not export sent. */
#define FW_UNIVERSE_SIZE 512
#define FW_UNIVERSE_NAME_SIZE 128
typedef int32_t (FW_CALL *FwSentFn)(TModuleRecord *rec, char *universe, int32_t size, uint8_t *levels512,
                                    int32_t *first, int32_t *count);

/* Optional: how many of the record's pins the module's settings use, for a module whose pin
   rows follow its settings (a 64-input output set to drive 8 channels). Asked on the main
   thread after every open() and after every hide(); the module writes the counts of inputs and
   outputs it uses, at most InputCount and OutputCount of its record. The host shows that many
   pins of each row, the first ones, and the panel narrows to them; the links of pins it stops
   showing go, and stored links to them are not read. A module that does not export pins shows
   all of its record's pins. */
typedef void (FW_CALL *FwPinsFn)(TModuleRecord *rec, int32_t *inputs, int32_t *outputs);

#ifdef __cplusplus
}
#endif

/* The binary layout on 32-bit targets. */
#ifdef __cplusplus
#  define FW_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#  define FW_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#if UINTPTR_MAX == 0xFFFFFFFFu
FW_STATIC_ASSERT(sizeof(TModuleRecord) == 60, "TModuleRecord must be 60 bytes");
FW_STATIC_ASSERT(offsetof(TModuleRecord, Handle) == 0, "Handle at 0");
FW_STATIC_ASSERT(offsetof(TModuleRecord, Name) == 4, "Name at 4");
FW_STATIC_ASSERT(offsetof(TModuleRecord, HasSettings) == 8, "HasSettings at 8");
FW_STATIC_ASSERT(offsetof(TModuleRecord, Width) == 12, "Width at 12");
FW_STATIC_ASSERT(offsetof(TModuleRecord, Height) == 16, "Height at 16");
FW_STATIC_ASSERT(offsetof(TModuleRecord, InputsTop) == 20, "InputsTop at 20");
FW_STATIC_ASSERT(offsetof(TModuleRecord, TitleTop) == 24, "TitleTop at 24");
FW_STATIC_ASSERT(offsetof(TModuleRecord, OutputsTop) == 28, "OutputsTop at 28");
FW_STATIC_ASSERT(offsetof(TModuleRecord, InputCount) == 32, "InputCount at 32");
FW_STATIC_ASSERT(offsetof(TModuleRecord, OutputCount) == 36, "OutputCount at 36");
FW_STATIC_ASSERT(offsetof(TModuleRecord, InputNames) == 40, "InputNames at 40");
FW_STATIC_ASSERT(offsetof(TModuleRecord, OutputNames) == 44, "OutputNames at 44");
FW_STATIC_ASSERT(offsetof(TModuleRecord, Data) == 48, "Data at 48");
FW_STATIC_ASSERT(offsetof(TModuleRecord, LoadDesktop) == 52, "LoadDesktop at 52");
FW_STATIC_ASSERT(offsetof(TModuleRecord, HostCallbacks) == 56, "HostCallbacks at 56");
FW_STATIC_ASSERT(sizeof(THostCallbacks) == 20, "THostCallbacks must be 20 bytes");
FW_STATIC_ASSERT(offsetof(THostCallbacks, Filled) == 0, "Filled at 0");
FW_STATIC_ASSERT(offsetof(THostCallbacks, NextScene) == 4, "NextScene at 4");
FW_STATIC_ASSERT(offsetof(THostCallbacks, NextProgram) == 8, "NextProgram at 8");
FW_STATIC_ASSERT(offsetof(THostCallbacks, SetFadeTime) == 12, "SetFadeTime at 12");
FW_STATIC_ASSERT(offsetof(THostCallbacks, SelectProgramSlot) == 16, "SelectProgramSlot at 16");
#endif

#endif /* FLAREWAVE_MODULE_H */
