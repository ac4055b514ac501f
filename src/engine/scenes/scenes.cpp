/*
 * Holds the scenes of the loaded program, fills them from the desktop's modules and plays them
 * back to those modules. loadProgram replaces all scenes and recalls the first; StoreScene
 * captures module data into a scene, and RecallScene hands it back and resets the countdown that
 * AdvanceDue runs down. selected_ is the scene the commands act on, while current_ is the one last
 * recalled, and the two can differ. The program's name and fade box live in programs_, which is
 * shared with the owner of this object. Whatever removes or reorders scenes must raise epoch_,
 * since Rename relies on it to notice that its index has gone stale.
 */
#include "engine/scenes/scenes.h"

#include <iostream>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/module/requests.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/desktop/desktop.h"
#include "engine/scenes/program_files.h"

namespace fw {

TSceneManager::TSceneManager(TDesktop& desktop, TProgramState& programs) : desktop_(desktop), programs_(programs) {
    recallTime_ = lastTick_ = GetMilliseconds();
}

// Moves only the selection: the current scene and its countdown carry on. An index out of range
// clears the selection.
void TSceneManager::Select(int index) {
    selected_ = ValidScene(index) ? index : -1;
    Changed();
}

int TSceneManager::RequestedFadeTime() const { return requests_ ? requests_->RequestedFadeTime : -1; }

void TSceneManager::Changed() {
    if (view_) view_->StateChanged();
}

void TSceneManager::Message(const std::string& text) {
    if (questions_)
        questions_->ShowMessage(text);
    else
        std::cerr << text << '\n';
}

// Rebuilds the entries from nothing, so a module no longer marked as used drops out of the scene.
// Name and advance time stay. Both lists grow together, which keeps each module's data at the
// position of its id.
void TSceneManager::StoreScene(int index) {
    if (!ValidScene(index)) return;
    TScene& scene = scenes_[static_cast<size_t>(index)];
    scene.FadeTime = fade_.Value();
    scene.ModuleIds.clear();
    scene.SceneData.clear();
    for (TModule* m : desktop_.Modules()) {
        if (m->Id().empty() || !m->TakesPartInScenes() || !m->IsUsedForScene()) continue;
        scene.ModuleIds.push_back(m->Id());
        scene.SceneData.push_back(m->SaveScene());
    }
    Changed();
}

// Unless keepFade or the override holds the box, a requested fade time goes before the scene's
// own: with 500 requested and 2000 in the scene the box shows 500.
void TSceneManager::RecallScene(bool keepFade) {
    if (!ValidScene(selected_)) return;
    current_ = selected_;
    TScene& scene = scenes_[static_cast<size_t>(current_)];
    if (!keepFade && !fade_.Override) {
        int requested = RequestedFadeTime();
        fade_.Set(requested != -1 ? requested : scene.FadeTime);
    }
    // Kept apart from the box, so that changing the box later does not alter how long AdvanceScene
    // takes this fade to last.
    recallFade_ = fade_.Value();
    recallTime_ = GetMilliseconds();
    scene.Countdown = TScene::CountdownNotStarted;

    // The keys are views into scene.ModuleIds, so that list must not change while the map is in
    // use.
    std::unordered_map<std::string_view, size_t> entries; // first entry of each id
    for (size_t k = 0; k < scene.ModuleIds.size(); ++k) entries.emplace(scene.ModuleIds[k], k);
    for (TModule* m : desktop_.Modules()) {
        if (m->Id().empty() || !m->TakesPartInScenes()) continue;
        auto found = entries.find(m->Id());
        if (found == entries.end()) {
            // A module without an entry is unmarked, so storing the scene again does not add it.
            m->SetUsedForScene(false);
            continue;
        }
        m->SetUsedForScene(true);
        const char* data = found->second < scene.SceneData.size() ? scene.SceneData[found->second].c_str() : "";
        m->OpenScene(data, m->ExcludeFromFadeTime ? 0 : recallFade_);
    }
    Changed();
}

// Gives true once per countdown. With an advance time of 1000, a first call at 5000 only starts
// the count, a call at 5400 leaves 600, and a call at 6000 leaves 0 and fires. Afterwards the
// negative countdown keeps it quiet until a recall or ApplyProperties resets it.
bool TSceneManager::AdvanceDue() {
    if (!ValidScene(current_)) return false;
    TScene& scene = scenes_[static_cast<size_t>(current_)];
    if (scene.AdvanceTime < 0 || scene.Countdown < 0) return false;
    int64_t now = GetMilliseconds();
    if (scene.Countdown == TScene::CountdownNotStarted) {
        // An advance time as large as the marker would otherwise never start counting.
        scene.Countdown = std::min(scene.AdvanceTime, TScene::CountdownNotStarted - 1);
        lastTick_ = now;
        return false;
    }
    int64_t left = static_cast<int64_t>(scene.Countdown) - (now - lastTick_);
    lastTick_ = now;
    if (left > 0) {
        // If the clock steps back, left grows; the limit keeps it from reaching the marker, which
        // would restart the count.
        scene.Countdown = static_cast<int32_t>(std::min<int64_t>(left, TScene::CountdownNotStarted - 1));
        return false;
    }
    // Negative, not 0: a countdown that ran out exactly would otherwise fire again next tick.
    scene.Countdown = -1;
    return true;
}

void TSceneManager::AdvanceScene() {
    if (NoAutoSwitch || scenes_.empty()) return;
    // With this setting an advance is ignored while the last fade runs: after a recall at 10000
    // with a fade of 3000, the first one accepted is at 13001.
    if (desktop_.Host().Settings.AlwaysFinishFades && recallFade_ > 0 &&
        GetMilliseconds() - recallTime_ <= recallFade_)
        return;
    // Counts from the selection, not from the current scene. The last scene and no selection both
    // lead to scene 0.
    selected_ = selected_ < 0 || selected_ + 1 >= Count() ? 0 : selected_ + 1;
    RecallScene(false);
}

void TSceneManager::cleanup() {
    TStoppedClock stop(desktop_.Host().Clock);
    current_ = -1;
    selected_ = -1;
    scenes_.clear();
    ++epoch_;
    Changed();
}

void TSceneManager::loadProgram(const std::string& file) {
    TStoppedClock stop(desktop_.Host().Clock);
    // The old scenes go before the file is read, so when ReadTextLines throws, the manager is left
    // without scenes.
    cleanup();
    std::vector<std::string> lines = ReadTextLines(file);
    if (!lines.empty()) {
        TProgramContent content = ParseProgram(lines);
        programs_.CurrentProgramName = content.Header.Name;
        if (!programs_.Fade.Override) programs_.Fade.Set(content.Header.FadeTime);
        // Takes the program box's value rather than the header's, so an overridden program fade
        // time also reaches the scene box.
        if (!fade_.Override) fade_.Set(programs_.Fade.Value());
        scenes_ = std::move(content.Scenes);
    }
    selected_ = -1;
    if (scenes_.empty()) {
        for (TModule* m : desktop_.Modules())
            if (m->TakesPartInScenes()) m->SetUsedForScene(false);
    } else {
        selected_ = 0;
        // Keeps the fade just set, so the first scene comes in with the program's fade time
        // instead of its own.
        RecallScene(true);
    }
    Changed();
    // Last, so that whatever runs while the box is open finds the program complete.
    if (lines.empty()) Message("Program file is empty!");
}

// Writes the scenes as last stored; module changes made since then are not captured here.
void TSceneManager::saveProgram(const std::string& file, const std::string& programName) const {
    WriteTextLines(file, FormatProgram(programName, programs_.Fade.Value(), scenes_));
}

void TSceneManager::Add() {
    TScene scene;
    scene.Name = "Scene";
    scene.FadeTime = fade_.Value();
    scenes_.push_back(std::move(scene));
    // Must come before the recall: recalling the scene while it is empty would unmark every module
    // that takes part.
    StoreScene(Count() - 1);
    selected_ = Count() - 1;
    RecallScene(false);
}

void TSceneManager::Store() { StoreScene(selected_); }

void TSceneManager::Recall() { RecallScene(false); }

void TSceneManager::Rename() {
    if (!ValidScene(selected_)) return;
    int index = selected_;
    uint64_t epoch = epoch_;
    std::string name = scenes_[static_cast<size_t>(index)].Name;
    std::string answer = questions_ ? questions_->AskText("Rename", "Please enter new scene name:", name) : name;
    // Other code may run while the box is open. If scenes were removed, moved or reloaded
    // meanwhile, index may mean another scene, so the answer is dropped.
    if (epoch != epoch_ || !ValidScene(index)) return;
    scenes_[static_cast<size_t>(index)].Name = CleanName(answer);
    Changed();
}

void TSceneManager::Delete() {
    if (!ValidScene(selected_)) return;
    scenes_.erase(scenes_.begin() + selected_);
    selected_ = -1;
    // Without a current scene AdvanceDue gives false, so no countdown runs on after a delete.
    current_ = -1;
    ++epoch_;
    Changed();
}

// Both indexes must be valid and a must be the selection, as MoveUp and MoveDown ensure. current_
// follows its scene: moving scene 2 up while scene 1 is current makes current_ 2.
void TSceneManager::Swap(int a, int b) {
    TStoppedClock stop(desktop_.Host().Clock);
    std::swap(scenes_[static_cast<size_t>(a)], scenes_[static_cast<size_t>(b)]);
    if (current_ == a)
        current_ = b;
    else if (current_ == b)
        current_ = a;
    selected_ = b;
    ++epoch_;
    Changed();
}

void TSceneManager::MoveUp() {
    if (CanMoveUp()) Swap(selected_, selected_ - 1);
}

void TSceneManager::MoveDown() {
    if (CanMoveDown()) Swap(selected_, selected_ + 1);
}

void TSceneManager::ApplyFadeToAllScenes() {
    for (TScene& scene : scenes_) scene.FadeTime = fade_.Value();
    Changed();
}

int TSceneManager::PropertiesAdvancePreset() const {
    if (!ValidScene(selected_)) return MinAdvance;
    // Clamped like the up-down: cutting it to 16 bits first would turn 40000 into -1.
    return std::clamp(scenes_[static_cast<size_t>(selected_)].AdvanceTime, MinAdvance, MaxAdvance);
}

void TSceneManager::ApplyProperties(int advanceTime) {
    if (!ValidScene(selected_)) return;
    TScene& scene = scenes_[static_cast<size_t>(selected_)];
    scene.AdvanceTime = std::clamp(advanceTime, MinAdvance, MaxAdvance);
    // Restarts the count with the new time, even for a scene whose countdown has already fired.
    scene.Countdown = TScene::CountdownNotStarted;
    Changed();
}

// Changes only scenes that already hold the module; it is not added to the others. The data is
// taken once, so they all receive the same.
void TSceneManager::ApplyModuleToAllScenes(TModule& module) {
    TStoppedClock stop(desktop_.Host().Clock);
    if (module.Id().empty() || !module.TakesPartInScenes()) return;
    std::string data = module.SaveScene();
    for (TScene& scene : scenes_)
        for (size_t k = 0; k < scene.ModuleIds.size(); ++k)
            if (scene.ModuleIds[k] == module.Id()) {
                if (k < scene.SceneData.size()) scene.SceneData[k] = data;
                break;
            }
}

// Gives false, with nothing changed, when the scene does not exist or already holds the module.
bool TSceneManager::RestoreEntry(const std::string& moduleId, int index, int position, const std::string& data) {
    if (!ValidScene(index)) return false;
    if (!InsertSceneEntry(scenes_[static_cast<size_t>(index)], moduleId, position, data)) return false;
    Changed();
    return true;
}

bool TSceneManager::RemoveModule(const std::string& moduleId) {
    bool removed = false;
    for (TScene& scene : scenes_)
        for (size_t k = 0; k < scene.ModuleIds.size(); ++k)
            if (scene.ModuleIds[k] == moduleId) {
                scene.ModuleIds.erase(scene.ModuleIds.begin() + static_cast<std::ptrdiff_t>(k));
                // Erased at the same position as the id, or the data of all later modules would
                // shift to the wrong one.
                if (k < scene.SceneData.size())
                    scene.SceneData.erase(scene.SceneData.begin() + static_cast<std::ptrdiff_t>(k));
                removed = true;
                break;
            }
    if (removed) Changed();
    return removed;
}

} // namespace fw
