#pragma once
// The data of scenes and programs as the managers and the program files share it.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace fw {

struct TScene {
    // Countdown of a scene that was recalled but whose countdown has not started yet.
    static constexpr int32_t CountdownNotStarted = std::numeric_limits<int32_t>::max();

    std::string Name;
    int32_t FadeTime = 0;      // ms
    int32_t AdvanceTime = -1;  // ms after a recall until the automatic advance; -1 = never
    int32_t Countdown = CountdownNotStarted; // ms left; negative once it has fired
    std::vector<std::string> ModuleIds;
    std::vector<std::string> SceneData; // at the positions of ModuleIds
};

// Puts a module's entry into the scene at position (clamped); false when it holds one already.
inline bool InsertSceneEntry(TScene& scene, const std::string& moduleId, int position, const std::string& data) {
    if (std::find(scene.ModuleIds.begin(), scene.ModuleIds.end(), moduleId) != scene.ModuleIds.end()) return false;
    scene.SceneData.resize(scene.ModuleIds.size());
    size_t at = std::min(static_cast<size_t>(std::max(position, 0)), scene.ModuleIds.size());
    scene.ModuleIds.insert(scene.ModuleIds.begin() + static_cast<std::ptrdiff_t>(at), moduleId);
    scene.SceneData.insert(scene.SceneData.begin() + static_cast<std::ptrdiff_t>(at), data);
    return true;
}

// A "Fade time (ms):" box with its "&Override" check box. The up-down keeps the value in range.
class TFadeBox {
public:
    static constexpr int Min = 0;
    static constexpr int Max = 32767;

    int Value() const { return value_; }
    void Set(int64_t value) { value_ = static_cast<int>(std::clamp<int64_t>(value, Min, Max)); }

    bool Override = false; // ticked: recalls and program loads leave the value alone

private:
    int value_ = 0;
};

// The programs of the desktop. Position i of ProgramList and of Names is the same program.
struct TProgramState {
    std::vector<std::string> ProgramList; // program numbers in decimal, which name the files
    std::vector<std::string> Names;       // what the program list shows
    int CurrentProgram = -1;              // position of the program the scene manager holds
    std::string CurrentProgramName;
    TFadeBox Fade;                        // the program manager's fade box: the current program's fade time

    int Count() const { return static_cast<int>(ProgramList.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
};

// Given to a program whose file holds no line, so its name cannot be read.
inline constexpr const char* DefaultProgramName = "Program";

} // namespace fw
