/* A pass-through for the benchmark: sends its input on unchanged and only counts the calls,
   so a hop costs the host's work and nothing else. */
#include "fw_plugin.h"

static uint64_t calls;

/* Calls of action since the library was loaded: the benchmark checks its hop count with it. */
FW_EXPORT uint64_t FW_CALL bench_calls(void) { return calls; }

FW_RECORD_ONLY_EXPORTS("PBench Pass|Bench", "Bench Pass", 1, "in|", 1, "out|")

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output,
                                 const char *linkedInputs, const char *linkedOutputs,
                                 FwValue *values) {
    (void)rec; (void)input; (void)output; (void)linkedInputs; (void)linkedOutputs; (void)values;
    ++calls;
    return 1;
}

FW_PLAIN_MODULE_EXPORTS
