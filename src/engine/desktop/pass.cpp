#include "engine/desktop/pass.h"

#include <cstring>
#include <functional>
#include <memory>

#include "engine/core/errors.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"

namespace fw {

TPass::TPass(TDesktop& desktop) : desktop_(desktop), settings_(desktop.Host().Settings) { Reserve(0); }

void TPass::Reserve(size_t modules) {
    // A delivery path visits each module once, a module that feeds zeros twice, and a value
    // that leaves a component holds one frame more.
    size_t frames = 3 * modules + 4;
    if (frames_.size() < frames) frames_.resize(frames);
    if (arrays_.size() < frames + 1) arrays_.resize(frames + 1);
}

namespace {

// Frame::nextOutput besides 1..OutputCount: the first output comes next and the level that
// arrived is still to be shown (the first copy sums the array on the way), or every output
// has been taken and the frame only waits for what it set off.
constexpr int ShowArrival = 0;
constexpr int AllOutputsTaken = FW_MAX_PINS + 1;

// The pool's arrays seen from a 64-byte boundary, so no copy splits a cache line (and the copy
// needs no unaligned head); the pool has one array more than the deepest pass uses, which takes
// up the shift.
FwValue* PoolArray(std::vector<ValueArray>& pool, size_t i) {
    auto base = (reinterpret_cast<uintptr_t>(pool.front().data()) + 63) & ~uintptr_t{63};
    return reinterpret_cast<FwValue*>(base) + i * FW_VALUE_COUNT;
}

// A module with outputs has the level that reached it shown at its first copy, which sums the
// array on the way; one that is fed zeros first has its level shown as it is sent.
bool ShowsItsArrival(const TModule& target) { return target.OutputCount() > 0 && !target.FeedsZeros(); }

void ShowOn(TOutput& output, TInput* input, uint16_t level, const TFlarewaveSettings& settings) {
    output.SetLevel(level, settings);
    if (input) input->SetLevel(level, settings);
}

} // namespace

void TPass::Run() {
    showFlow_ = settings_.VisualiseDataFlow && !desktop_.Host().IsMinimized && !desktop_.InsideComponent();
    TPassClock clock; // every pin of the pass takes one reading
    ITraceSink* trace = desktop_.Trace;
    if (trace) {
        trace->BeginTrace();
        trace->TraceLine("moduleAction(start)");
    }
    const std::vector<TModule*>& order = desktop_.Modules();
    for (size_t i = 0; i < order.size(); ++i) order[i]->BeginPass(*this);
    if (trace) {
        trace->TraceLine("moduleAction(end)");
        trace->EndTrace();
    }
}

FwValue* TPass::Scratch() { return PoolArray(arrays_, 0); }

void TPass::SetOff(TModule& source) { Propagate(source, 0, Scratch(), true); }

void TPass::SetOffZeros(TModule& source) {
    std::memset(Scratch(), 0, sizeof(ValueArray));
    Propagate(source, 0, Scratch(), true);
}

// Run at every hop, so inlined into the loop of Propagate, their only caller: a hop makes no call
// but the module's.
[[gnu::always_inline]] inline void TPass::PushFrame(TModule& m, int n, FwValue* values, bool first) {
    Frame* slot = frames_.data() + depth_;
    if (slot + 1 >= frames_.data() + frames_.size()) [[unlikely]]
        throw Exception("The processing pass went deeper than the desktop has modules at \"" + m.GetTitle() + "\".");
    ++depth_;
    Frame& f = *slot;
    f = {&m, values, n, 1, 0, n, 0};
    ++m.PathCount;
    if (first && m.FeedsZeros() && m.InputCount() > 0) [[unlikely]] {
        // Zero arrays first for the unlinked inputs between the arriving one and the next
        // linked one below it, and above it when it is the highest linked input.
        int highest = 1, below = 0;
        for (int i = 1; i <= m.InputCount(); ++i)
            if (m.Input(i).IsLinked()) {
                highest = i;
                if (i < n) below = i;
            }
        f.feedEnd = highest == n ? m.InputCount() : n - 1;
        int start = below + 1 == n ? n + 1 : below + 1;
        f.nextFeed = start <= f.feedEnd ? start : 0;
    }
}

[[gnu::always_inline]] inline void TPass::StepFrame() {
    Frame& f = frames_[depth_ - 1];
    TModule& m = *f.module;
    if (f.nextFeed) {
        int b = f.nextFeed;
        int next = b + 1 == f.feedSkip ? b + 2 : b + 1;
        f.nextFeed = next <= f.feedEnd ? next : 0;
        FwValue* zeros = PoolArray(arrays_, depth_);
        std::memset(zeros, 0, sizeof(ValueArray));
        PushFrame(m, b, zeros, false);
        return;
    }
    const int outputs = m.OutputCount();
    if (outputs == 0) {
        m.Act(f.input, 0, f.values);
        --m.PathCount;
        --depth_;
        return;
    }
    const bool showArrival = f.nextOutput == ShowArrival;
    const int k = showArrival ? 1 : f.nextOutput;
    f.nextOutput = k == outputs ? AllOutputsTaken : k + 1;
    // The frame below, once past its last output, no longer needs the array it was given:
    // copying there keeps a chain on two arrays that stay in cache. An array first used at
    // depth d only ever serves depths d, d + 2, ..., so it is never this frame's own array.
    // The scratch array and the arrays of callers are never taken.
    FwValue* copy = PoolArray(arrays_, depth_);
    if (depth_ >= 2) {
        const Frame& below = frames_[depth_ - 2];
        std::less<const FwValue*> before;
        if (below.nextOutput == AllOutputsTaken && !before(below.values, PoolArray(arrays_, 1)) &&
            before(below.values, arrays_.back().data() + FW_VALUE_COUNT))
            copy = below.values;
    }
    if (showArrival) {
        auto level = static_cast<uint16_t>(MeanOfSum1024(CopyAndSum1024(copy, f.values)));
        TInput& input = m.Input(f.input);
        ShowOn(*input.Source(), &input, level, settings_);
    } else {
        std::memcpy(std::assume_aligned<64>(copy), f.values, sizeof(ValueArray));
    }
    if (!m.Act(f.input, k, copy)) return;
    TOutput& output = m.Output(k);
    // A module already on this delivery path closes a cycle of a stored desktop: stop there.
    TModule* target = output.TargetModule();
    if (target && target->PathCount == 0) {
        const bool shownThere = showFlow_ && ShowsItsArrival(*target);
        if (showFlow_ && !shownThere) ShowLevel(output, copy);
        PushFrame(*target, output.TargetInput(), copy, true);
        if (shownThere) frames_[depth_ - 1].nextOutput = ShowArrival;
    } else if (showFlow_) {
        ShowLevel(output, copy);
    }
}

void TPass::Propagate(TModule& m, int n, FwValue* values, bool first) {
    size_t base = depth_;
    try {
        PushFrame(m, n, values, first);
        while (depth_ > base) {
            StepFrame();
            // Frames past their last output waited only for what they set off.
            while (depth_ > base && frames_[depth_ - 1].nextOutput == AllOutputsTaken)
                --frames_[--depth_].module->PathCount;
        }
    } catch (...) {
        while (depth_ > base) frames_[--depth_].module->PathCount--;
        throw;
    }
}

void TPass::EmitOutput(TModule& m, int n, int k, const FwValue* values) {
    if (k < 1 || k > m.OutputCount()) return;
    // Called from inside an action: a frame of its own holds the copy, so the frames and arrays
    // of the pass under way stay as they are; no frame above takes it over.
    if (depth_ + 2 >= frames_.size())
        throw Exception("The processing pass went deeper than the desktop has modules at \"" + m.GetTitle() + "\".");
    Frame& hold = frames_[depth_++];
    FwValue* copy = PoolArray(arrays_, depth_);
    hold = {&m, copy, n, 1, 0, n, 0};
    ++m.PathCount;
    struct Release {
        TPass& d;
        ~Release() { --d.frames_[--d.depth_].module->PathCount; }
    } release{*this};
    std::memcpy(copy, values, sizeof(ValueArray));
    if (!m.Act(n, k, copy)) return;
    TOutput& output = m.Output(k);
    if (showFlow_) ShowLevel(output, copy);
    TModule* target = output.TargetModule();
    if (target && target->PathCount == 0) Propagate(*target, output.TargetInput(), copy, true);
}

void TPass::ShowLevel(TOutput& output, const FwValue* values) {
    ShowOn(output, output.Target(), static_cast<uint16_t>(MeanOf1024(values)), settings_);
}

} // namespace fw
