/*
 * Gathers what a desktop's modules send into one entry per universe name, walking into components
 * recursively before asking the component module itself. One run record is handed to every module
 * in turn, so its contents are copied into the entry before the next module is asked.
 */
#include "engine/desktop/sent_universes.h"

#include <algorithm>

#include "engine/desktop/desktop.h"
#include "engine/module/module.h"

namespace fw {
namespace {

std::string FeedLabel(const TModule& module) {
    // Nested components chain outwards, innermost module first: "A (id 5) in B (id 7) in C (id
    // 9)".
    std::string label = module.GetTitle() + " (id " + module.Id() + ")";
    if (const TModule* owner = module.Desktop().OwnerModule()) label += " in " + FeedLabel(*owner);
    return label;
}

void Collect(const TDesktop& desktop, std::vector<TSentUniverse>& universes, TSentRun& run) {
    for (const TModule* module : desktop.Modules()) {
        if (const TDesktop* inner = module->InnerDesktop()) Collect(*inner, universes, run);
        if (!module->Sent(run)) continue;
        auto universe = std::find_if(universes.begin(), universes.end(),
                                     [&run](const TSentUniverse& each) { return each.Name == run.Universe; });
        if (universe == universes.end()) {
            // Growing the vector invalidates the iterator find_if gave, so the one emplace returns
            // is used.
            universe = universes.emplace(universes.end());
            universe->Name = run.Universe;
        }
        universe->Levels = run.Levels;
        universe->Feeds.push_back({run.First, run.Count, FeedLabel(*module)});
    }
}

} // namespace

std::vector<TSentUniverse> CollectSentUniverses(const TDesktop& desktop) {
    std::vector<TSentUniverse> universes;
    TSentRun run;
    Collect(desktop, universes, run);
    return universes;
}

} // namespace fw
