/*
 * A meter plug-in written from the published record layout alone: it includes no header of
 * the host and declares the record itself, so it shows that the layout, the export names and
 * the calling convention are enough to write a module.
 */
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#  define EXPORT __declspec(dllexport)
#else
#  define EXPORT __attribute__((visibility("default")))
#endif

/* The fields must keep this order and these widths, since the host reads them by offset. The three
   padding bytes are written out so that width starts on a four-byte boundary. */
struct Record {
    void *handle;
    const char *name;
    unsigned char hasSettings;
    unsigned char padding[3];
    int32_t width;
    int32_t height;
    int32_t inputsTop;
    int32_t titleTop;
    int32_t outputsTop;
    int32_t inputCount;
    int32_t outputCount;
    const char *inputNames;
    const char *outputNames;
    void *data;
    void (*loadDesktop)(const char *fileName);
    void *hostCallbacks;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
/* With four-byte pointers, the two pointers, the flag and its padding take 12 bytes, the seven
   integers bring that to 40, and the five pointers after them to 60. */
_Static_assert(sizeof(struct Record) == 60, "record is 60 bytes");
_Static_assert(offsetof(struct Record, hasSettings) == 8, "HasSettings at 8");
_Static_assert(offsetof(struct Record, width) == 12, "Width at 12");
_Static_assert(offsetof(struct Record, inputNames) == 40, "InputNames at 40");
_Static_assert(offsetof(struct Record, hostCallbacks) == 56, "HostCallbacks at 56");
#endif

/* One allocation holds the record and all it points to that is not a literal, so the name stays
   valid until destroy. */
struct Meter {
    struct Record record;
    char name[32];
    char settings[256];
    int level;
};

/* The call log the tests read; lines past its size are dropped. */
static char logText[65536];
/* Characters in use, without the terminator that follows them. */
static size_t logLength;

static void logLine(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(logText + logLength, sizeof logText - logLength, format, args);
    va_end(args);
    /* vsnprintf returns the length the whole line needs, even when it was cut. The 2 covers the
       newline and the terminator: at length 65530 a line of 4 still fits, while one of 5 is
       dropped and its partial text cut off again. */
    if (n < 0 || logLength + (size_t)n + 2 > sizeof logText) {
        logText[logLength] = '\0';
        return;
    }
    logLength += (size_t)n;
    logText[logLength++] = '\n';
    logText[logLength] = '\0';
}

/* Returns the full log length even when the copy was shortened, so a call with a null buffer gives
   the size needed, less the terminator. */
EXPORT int fwtest_log(char *buffer, int size) {
    if (buffer && size > 0) {
        size_t n = logLength < (size_t)size - 1 ? logLength : (size_t)size - 1;
        memcpy(buffer, logText, n);
        buffer[n] = '\0';
    }
    return (int)logLength;
}

EXPORT void fwtest_reset(void) {
    logLength = 0;
    logText[0] = '\0';
}

/* Writes no terminator: the returned count alone tells where the text ends. */
static int writeText(const char *text, char *buffer, int size) {
    int n = (int)strlen(text);
    if (n > size) n = size;
    memcpy(buffer, text, (size_t)n);
    return n;
}

EXPORT int init(char *buffer, int size) {
    logLine("init");
    return writeText("OForeign Meter|Meters", buffer, size);
}

EXPORT struct Record *create(void *panel) {
    /* Zeroed memory leaves settings an empty string, so a save before any open writes nothing. */
    struct Meter *meter = calloc(1, sizeof *meter);
    if (!meter) return NULL;
    strcpy(meter->name, "Foreign Meter");
    struct Record *r = &meter->record;
    r->handle = panel;
    r->name = meter->name;
    r->hasSettings = 1;
    /* Distinct layout values, so a host that reads a field at the wrong place shows it. */
    r->width = 120;
    r->height = 48;
    r->inputsTop = -1;
    r->titleTop = -1;
    r->outputsTop = -1;
    r->inputCount = 1;
    r->outputCount = 0;
    r->inputNames = "level|";
    r->outputNames = "";
    r->data = meter;
    r->loadDesktop = NULL;
    r->hostCallbacks = NULL;
    logLine("create");
    return r;
}

EXPORT void destroy(struct Record *r) {
    logLine("destroy");
    /* data is the start of the whole block, record included, so r is dangling afterwards. */
    free(r->data);
}

EXPORT unsigned char action(struct Record *r, int input, int output, const char *linkedInputs,
                            const char *linkedOutputs, uint16_t *values) {
    struct Meter *meter = r->data;
    uint32_t sum = 0;
    /* Reads exactly 1024 values; even at 65535 each, their sum fits 32 bits. */
    for (int i = 0; i < 1024; i++) sum += values[i];
    uint32_t mean = sum / 1024, rest = sum % 1024;
    /* Rounds to nearest, with halves going to the even number: a sum of 2560 (2.5) gives 2, and
       3584 (3.5) gives 4. */
    if (rest > 512 || (rest == 512 && (mean & 1u))) mean++;
    meter->level = (int)mean;
    logLine("action in=%d out=%d li=%s lo=%s avg=%d", input, output, linkedInputs,
            linkedOutputs, meter->level);
    return 0;
}

EXPORT void show(struct Record *r, void *window) {
    (void)r;
    logLine("show %llu", (unsigned long long)(uintptr_t)window);
}

EXPORT void hide(struct Record *r) {
    (void)r;
    logLine("hide");
}

EXPORT void open(struct Record *r, const char *settings) {
    struct Meter *meter = r->data;
    /* Keeps at most 255 characters, and save later returns this shortened copy. */
    snprintf(meter->settings, sizeof meter->settings, "%s", settings);
    logLine("open %s", settings);
}

EXPORT int save(struct Record *r, char *buffer, int size) {
    struct Meter *meter = r->data;
    logLine("save");
    return writeText(meter->settings, buffer, size);
}
