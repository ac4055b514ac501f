#pragma once
// The processing pass of one desktop: every module's kind begins it, sources set off their
// values, and each value array goes down every link depth-first. No allocation and no search
// in the pass: frames and value arrays come from pools sized as modules are added.

#include <cstddef>
#include <vector>

#include <flarewave/module.h>

#include "engine/core/values.h"

namespace fw {

class TDesktop;
class TFlarewaveSettings;
class TModule;
class TOutput;

class TPass {
public:
    explicit TPass(TDesktop& desktop);
    TPass(const TPass&) = delete;
    TPass& operator=(const TPass&) = delete;

    // Room for a pass over that many modules.
    void Reserve(size_t modules);
    // One pass over the desktop's modules, in their order.
    void Run();

    // For the kinds, as the pass begins: a source sends what its action writes into an array,
    // or an array of zeros.
    void SetOff(TModule& source);
    void SetOffZeros(TModule& source);
    // One action call of m for output k with a copy of the values, and their delivery over that
    // output's link; also from inside an action (values into and out of a component).
    void EmitOutput(TModule& m, int n, int k, const FwValue* values);

private:
    struct Frame {
        TModule* module;
        FwValue* values;
        int input;
        int nextOutput;
        int nextFeed; // next input to give a zero array before the arrival (0: none left)
        int feedSkip; // the arriving input, which the zero feeds step over
        int feedEnd;
    };

    // Delivers values at input n of m and works off everything that follows, depth-first.
    void Propagate(TModule& m, int n, FwValue* values, bool first);
    void PushFrame(TModule& m, int n, FwValue* values, bool first);
    void StepFrame();
    void ShowLevel(TOutput& output, const FwValue* values);
    FwValue* Scratch();

    TDesktop& desktop_;
    const TFlarewaveSettings& settings_;
    // One frame and one value array per depth.
    std::vector<Frame> frames_;
    std::vector<ValueArray> arrays_;
    size_t depth_ = 0;
    bool showFlow_ = false;
};

} // namespace fw
