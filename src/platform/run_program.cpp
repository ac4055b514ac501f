/*
 * Hands out one shared runner, built on first use, that passes each request to RunProgram.
 */
#include "platform/run_program.h"

namespace fw {

namespace {

class SystemRunner final : public IProgramRunner {
public:
    TProgramResult Run(const TProgramRun& run) override { return RunProgram(run); }
};

} // namespace

IProgramRunner& SystemProgramRunner() {
    static SystemRunner runner;
    return runner;
}

} // namespace fw
