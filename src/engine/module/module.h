#pragma once
// One module instance on a desktop: its identity, its record and operations, its pins, and the
// geometry of its panel.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <flarewave/module.h>

#include "engine/core/catalog.h"
#include "engine/module/color.h"
#include "engine/module/fault_guard.h"
#include "engine/module/pins.h"

namespace fw {

class TDesktop;
class TPass;

// The operations of one instance, bound by its kind when the module is made.
struct TModuleOps {
    FwDestroyFn destroy = nullptr;
    FwActionFn action = nullptr;
    FwShowFn show = nullptr;
    FwHideFn hide = nullptr;
    FwOpenFn open = nullptr;
    FwSaveFn save = nullptr;
    FwOpenSceneFn openscene = nullptr;
    FwSaveSceneFn savescene = nullptr;
    FwKeyboardFn keyboard = nullptr;
    FwSentFn sent = nullptr; // an output that tells what it sends
    FwPinsFn pins = nullptr;  // a module whose pin rows follow its settings
};

// What an output sends (the sent export): the universe by name, its levels as they go out and
// the run of channels the module feeds, from First (1..512).
struct TSentRun {
    std::string Universe;
    std::array<uint8_t, FW_UNIVERSE_SIZE> Levels{};
    int First = 1;
    int Count = 0;
};

// A kind of module (plug-in library, component, Lua script, DLOP, ...): binds the operations
// of a new instance and makes its record, and says what the processing pass must do for it.
class IModuleKind {
public:
    virtual ~IModuleKind() = default;
    // Throws fw::Exception when it cannot.
    virtual TModuleRecord* Create(TModule& module, const TExternal& entry, void* panel, TModuleOps& ops) = 0;
    // Whether the module has something to do as a pass begins (asked once, when it is made):
    // by default a source has.
    virtual bool BeginsPass(const TModule& module) const;
    // Then, as each pass begins: a source sets off its values; other kinds start what they hold.
    virtual void BeginPass(TModule& module, TPass& pass) const;
    // Whether an arrival first gives the module's unlinked inputs zero arrays, so that every
    // input is heard in each pass.
    virtual bool FeedsZeros() const { return false; }
    // The desktop a module of this kind holds inside it, or null.
    virtual TDesktop* InnerDesktop(const TModule&) const { return nullptr; }
};

// Where the panel's parts sit, worked out by Arrange.
struct TModuleLayout {
    int TitleLeft = 1, TitleTop = 8, TitleWidth = 0;
    int StripWidth = 0;
    int MarkerLeft = 0, MarkerTop = 0;
    int SettingsLeft = 0;
};

class TModule {
public:
    static constexpr int MarkerSize = 5;
    static constexpr int SettingsButtonWidth = 10;

    // Makes the module of that catalogued file on the desktop, hidden; appends it to Modules.
    static TModule& Create(TDesktop& desktop, const std::string& id, const std::string& fileName);
    ~TModule();
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    TDesktop& Desktop() const { return desktop_; }
    TModuleRecord* Rec() const { return rec_; }
    const TModuleOps& Ops() const { return ops_; }
    const std::string& FileName() const { return fileName_; }
    ExternalKind Kind() const { return kind_; }
    const std::string& Id() const { return id_; }
    void SetId(std::string id);
    // The record's name: the initial title, and the one an empty rename restores.
    std::string Name() const { return rec_ && rec_->Name ? rec_->Name : ""; }

    int InputCount() const { return static_cast<int>(inputs_.size()); }
    int OutputCount() const { return static_cast<int>(outputs_.size()); }
    TInput& Input(int n) { return *inputs_[static_cast<size_t>(n - 1)]; }   // from 1
    TOutput& Output(int n) { return *outputs_[static_cast<size_t>(n - 1)]; } // from 1
    const std::string& InputLinks() const { return inputLinks_; }
    const std::string& OutputLinks() const { return outputLinks_; }
    void UpdateInputLinks();
    void UpdateOutputLinks();

    // Title: SetTitle does not re-layout; callers Arrange afterwards.
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& title);
    // The rename command's answer: an empty answer restores the record's name.
    void Rename(const std::string& answer);
    TColor TitleColor() const { return layer_ < 1 ? TitleBlue : clGray; }

    TColor GetColor() const { return color_; }
    void SetColor(TColor color);

    int Layer() const { return layer_; }
    // Stores the layer (clamped to 0..9) and shows the module exactly when its layer is shown.
    void SetLayer(int layer);
    std::string LayerText() const { return layer_ < 1 ? "" : std::to_string(layer_); }

    bool IsSelected() const { return selected_; }
    void SetSelected(bool selected);

    bool TakesPartInScenes() const { return ops_.openscene != nullptr; }
    bool IsUsedForScene() const { return usedForScene_; }
    void SetUsedForScene(bool used);
    bool ExcludeFromFadeTime = false;
    bool HasSettings() const { return rec_ && rec_->HasSettings; }

    bool IsSource() const { return InputCount() == 0 && OutputCount() >= 1; }

    // What the module's kind asks of the processing pass (see IModuleKind).
    void BeginPass(TPass& pass) {
        if (beginsPass_) kindOps_->BeginPass(*this, pass);
    }
    bool FeedsZeros() const { return feedsZeros_; }
    TDesktop* InnerDesktop() const { return kindOps_ ? kindOps_->InnerDesktop(*this) : nullptr; }

    // Panel geometry, in desktop client coordinates.
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool IsVisible() const { return visible_; }
    void SetVisible(bool visible);
    void SetBounds(int left, int top);
    const TModuleLayout& Layout() const { return layout_; }
    void Arrange();

    // The module's operations as the host calls them: marked for the watchdog and guarded, so
    // an exception ends only that call; it is reported on the module, and the call gives what a
    // module that did nothing would give.
    //
    // One action with the module's own link texts; an exception counts as nothing sent.
    uint8_t Act(int input, int output, FwValue* values) {
        TCallScope scope(*this, TModuleCall::Action);
        try {
            return ops_.action(rec_, input, output, inputLinks_.c_str(), outputLinks_.c_str(), values);
        } catch (...) {
            ReportCaughtException(*this, TModuleCall::Action);
            return 0;
        }
    }
    // The settings text from save, and scene data from savescene (empty without it); a module
    // that reports more than the buffer holds is cut to the buffer.
    std::string SaveSettings() const;
    std::string SaveScene() const;
    void OpenSettings(const std::string& settings) const;
    // A scene recall, for a module that takes part in scenes.
    void OpenScene(const char* data, int32_t fadeTimeMs) const;
    // The details window's client area, and taking it back.
    void Show(void* window) const;
    void Hide() const;
    // Shows as many pins of each row as the module's settings use (its pins export), the links
    // of the pins it stops showing gone.
    void FitPins();
    // Key presses for modules that export keyboard.
    void ForwardKey(uint32_t key, int32_t keyData) const;
    // What the module sends, for the DMX monitor; false when it does not tell or sends nothing.
    // The run is cut to the universe; a module that names no universe sends nothing.
    bool Sent(TSentRun& run) const;

    // Faults caught at this module's calls; the panel is marked while there are any.
    bool Faulted() const { return faults_.Any(); }
    TFaultLog& Faults() { return faults_; }
    const TFaultLog& Faults() const { return faults_; }
    // The module's kind has stopped it (a script past its budget) until it is run again.
    bool Stopped() const { return stopped_; }
    void Stop() { stopped_ = true; }
    // The text of the mark: every fault with how often it came.
    std::string FaultHint() const;
    // "Run Module Again": forgets the faults, of the modules inside a component too, so a
    // stopped module runs again and the next fault is reported again.
    void RunAgain();
    // The panel shows a fault mark now, or no longer.
    void FaultsChanged() const { Changed(); }

    // Deliveries of the running pass that have this module on their path (cycle guard).
    int PathCount = 0;

private:
    TModule(TDesktop& desktop, std::string id, std::string fileName);
    void Build(const TExternal& entry);
    void CheckRecord() const;
    void BuildPins();
    void Changed() const;
    void TakeDown();
    void DestroyRecord();

    TDesktop& desktop_;
    std::string id_;
    std::string fileName_;
    ExternalKind kind_ = ekModule;
    // What the kind told when the module was made, read by the pass at every module: in the
    // padding beside what a hop reads anyway. Nothing here may move the record and the action a
    // cache line further, nor the pass read another line of each module (a 100 000-module chain
    // pays for each).
    bool feedsZeros_ = false;
    bool beginsPass_ = false;
    TModuleRecord* rec_ = nullptr;
    TModuleOps ops_;

    std::string title_;
    std::string inputLinks_;
    std::string outputLinks_;
    std::vector<std::unique_ptr<TInput>> inputs_;
    std::vector<std::unique_ptr<TOutput>> outputs_;
    TColor color_ = clBtnFace;
    int layer_ = 0;
    bool selected_ = false;
    bool usedForScene_ = false;
    bool visible_ = false;
    template <typename Pin>
    void ResizeRow(std::vector<std::unique_ptr<Pin>>& row, int count, const char* names, int recordCount);
    bool built_ = false;
    bool stopped_ = false;
    TFaultLog faults_;
    TModuleLayout layout_;
    const IModuleKind* kindOps_ = nullptr; // asked by few modules in a pass
};

// The kind that drives plug-in libraries through their exports.
class TLibraryModuleKind final : public IModuleKind {
public:
    TModuleRecord* Create(TModule& module, const TExternal& entry, void* panel, TModuleOps& ops) override;
};

} // namespace fw
