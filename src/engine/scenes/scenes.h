#pragma once
// The scene manager: the scenes of the current program, storing and recalling them with their
// fade times, the automatic advance, and reading and writing program files. Everything the
// scene manager window shows or enables is state here; the window only binds to it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scenes/services.h"
#include "engine/scenes/ports.h"
#include "engine/scenes/scene.h"

namespace fw {

class TDesktop;
class TModule;
struct THostRequests;

class TSceneManager final : public ISceneService {
public:
    // desktop: the main desktop, whose modules (not those inside components) take part in
    // scenes; its host gives the clock and the AlwaysFinishFades setting. programs: the program
    // state that loadProgram sets (name, program fade box) and saveProgram writes.
    TSceneManager(TDesktop& desktop, TProgramState& programs);

    void SetQuestions(ISceneQuestions* questions) { questions_ = questions; }
    void SetView(IManagerView* view) { view_ = view; }
    // Where recalls read RequestedFadeTime (the tick service's requests); null: none asked for.
    void SetRequests(const THostRequests* requests) { requests_ = requests; }

    // --- State the window shows ---
    const std::vector<TScene>& Scenes() const { return scenes_; }
    int Count() const { return static_cast<int>(scenes_.size()); }
    // The list selection; -1: none.
    int Selected() const { return selected_; }
    void Select(int index);
    // The scene recalled last; -1: none.
    int CurrentScene() const { return current_; }
    int64_t RecallTime() const { return recallTime_; }
    int RecallFade() const { return recallFade_; }
    // "Fade time (ms):" with "&Override".
    TFadeBox& Fade() { return fade_; }
    const TFadeBox& Fade() const { return fade_; }
    // "Do &not switch scenes automatically".
    bool NoAutoSwitch = false;

    // What the toolbar enables.
    bool CanRecall() const { return ValidScene(selected_); } // also Store, Rename, Delete, Properties
    bool CanMoveUp() const { return selected_ > 0 && selected_ < Count(); }
    bool CanMoveDown() const { return selected_ >= 0 && selected_ + 1 < Count(); }

    // --- Commands of the window and of the main window's F2 / F3 / F4 ---
    void Add();    // "Add (F2)": a new scene "Scene" with the modules' state, selected and recalled
    void Store();  // "Store (F3)": into the selected scene
    void Recall(); // "Recall (F4)", double-click
    void Rename(); // asks for the selected scene's new name
    void Delete(); // the selected scene, without a question
    void MoveUp();
    void MoveDown();
    // Fade box popup "Apply to All Scenes in Current Program".
    void ApplyFadeToAllScenes();
    // The hidden "Properties" dialog: its preset for the advance field, and its "&OK".
    static constexpr int MinAdvance = -1;
    static constexpr int MaxAdvance = 10000;
    int PropertiesAdvancePreset() const;
    void ApplyProperties(int advanceTime);

    // --- Operations ---
    void StoreScene(int index);
    void RecallScene(bool keepFade);
    // Once per tick: one countdown step of the current scene; true when its time ran out.
    bool AdvanceDue() override;
    // Selects and recalls the next scene, unless switching is off or a fade must finish first.
    void AdvanceScene() override;

    void cleanup();
    // Throws fw::Exception when the file cannot be read; the scenes are empty then.
    void loadProgram(const std::string& file);
    void saveProgram(const std::string& file, const std::string& programName) const;

    // Context menu "Apply to &All Scenes in Current Program".
    void ApplyModuleToAllScenes(TModule& module);
    // Drops the module's entry from every scene; true when there was any.
    bool RemoveModule(const std::string& moduleId);
    // Gives a scene back an entry RemoveModule took (undo); false when the scene is gone or
    // holds the module already.
    bool RestoreEntry(const std::string& moduleId, int scene, int position, const std::string& data);

private:
    bool ValidScene(int index) const { return index >= 0 && index < Count(); }
    int RequestedFadeTime() const;
    void Swap(int a, int b);
    void Changed();
    void Message(const std::string& text);

    TDesktop& desktop_;
    TProgramState& programs_;
    ISceneQuestions* questions_ = nullptr;
    IManagerView* view_ = nullptr;
    const THostRequests* requests_ = nullptr;

    std::vector<TScene> scenes_;
    int selected_ = -1;
    int current_ = -1;
    int64_t recallTime_ = 0;
    int recallFade_ = 0;
    int64_t lastTick_ = 0;
    TFadeBox fade_;
    // Counts reloads, deletes and moves: an answer given while a dialog was open (ticks and the
    // load timer run meanwhile) is dropped when the scenes changed under it.
    uint64_t epoch_ = 0;
};

} // namespace fw
