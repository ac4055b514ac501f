/*
 * Builds a module from its catalog entry, keeps its pins and layout, and carries the host's
 * operations into the module's code. The module's kind supplies a record and a table of functions;
 * later calls pass that record to those functions, guarded so that an exception becomes a logged
 * fault and a fallback result. Pins are first made from the record's counts and may shrink or grow
 * back within them after settings are opened or the view is hidden. Changes of state are passed to
 * the desktop and its port, which do the showing.
 */
#include "engine/module/module.h"

#include <algorithm>
#include <utility>

#include "engine/core/catalog.h"
#include "engine/core/errors.h"
#include "engine/module/requests.h"
#include "engine/core/settings.h"
#include "engine/core/text.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/pass.h"
#include "engine/module/watchdog.h"

namespace fw {
namespace {

// The names of a pin row, "a|b|c|", one per pin; missing names give empty hints.
std::vector<std::string> PinNames(const char* names, int count) {
    // A null row counts as an empty one. The result has exactly count entries, so callers may
    // index it by pin number minus one.
    std::string text = names ? names : "";
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(NextToken(text, '|'));
    return result;
}

} // namespace

bool IModuleKind::BeginsPass(const TModule& module) const { return module.IsSource(); }

void IModuleKind::BeginPass(TModule& module, TPass& pass) const { pass.SetOff(module); }

// Fills ops from the library's exports, then calls its create. The optional functions may stay
// null, and their callers test for that. When this throws, no record has been returned, so Build
// has none to destroy.
TModuleRecord* TLibraryModuleKind::Create(TModule& module, const TExternal& entry, void* panel, TModuleOps& ops) {
    const DynamicLibrary& library = *entry.Library;
    auto create = library.Function<FwCreateFn>("create");
    ops.destroy = library.Function<FwDestroyFn>("destroy");
    ops.action = library.Function<FwActionFn>("action");
    ops.show = library.Function<FwShowFn>("show");
    ops.hide = library.Function<FwHideFn>("hide");
    ops.open = library.Function<FwOpenFn>("open");
    ops.save = library.Function<FwSaveFn>("save");
    ops.openscene = library.Function<FwOpenSceneFn>("openscene");
    ops.savescene = library.Function<FwSaveSceneFn>("savescene");
    ops.keyboard = library.Function<FwKeyboardFn>("keyboard");
    ops.sent = library.Function<FwSentFn>("sent");
    ops.pins = library.Function<FwPinsFn>("pins");
    // Scenes need both halves: a module with only one of them takes no part in scenes.
    if (!ops.openscene || !ops.savescene) {
        ops.openscene = nullptr;
        ops.savescene = nullptr;
    }

    std::string missing;
    // Collects all the missing names before failing, so that one message can say "create, save".
    for (auto [name, found] : {std::pair{"create", create != nullptr}, {"destroy", ops.destroy != nullptr},
                               {"action", ops.action != nullptr}, {"open", ops.open != nullptr},
                               {"save", ops.save != nullptr}})
        if (!found) missing += std::string(missing.empty() ? "" : ", ") + name;
    if (!missing.empty())
        throw Exception("The module \"" + module.FileName() + "\" cannot be used: it does not export " + missing + ".");
    // Marked but not run through GuardedCall: a failed create must reach Build as an exception,
    // because Build then takes the panel away and the module is not placed.
    TCallScope scope(module, TModuleCall::Create);
    try {
        return create(panel);
    } catch (const std::exception& e) {
        throw Exception("The module \"" + module.FileName() + "\" cannot be used: its create failed: " + e.what());
    } catch (...) {
        throw Exception("The module \"" + module.FileName() + "\" cannot be used: its create failed.");
    }
}

TModule::TModule(TDesktop& desktop, std::string id, std::string fileName)
    : desktop_(desktop), id_(std::move(id)), fileName_(std::move(fileName)) {}

// The unique_ptr owns the module until the desktop takes it over. If Build throws, the module is
// deleted with built_ still false, so its destructor skips TakeDown.
TModule& TModule::Create(TDesktop& desktop, const std::string& id, const std::string& fileName) {
    const TExternal* entry = desktop.Host().Catalog.FindExternal(fileName);
    if (!entry) throw Exception(MissingExtensionMessage(fileName));
    std::unique_ptr<TModule> module(new TModule(desktop, id, fileName));
    module->Build(*entry);
    return desktop.AppendModule(std::move(module));
}

void TModule::Build(const TExternal& entry) {
    kind_ = entry.Kind;
    IModuleKind* kind = desktop_.Host().Kind(kind_);
    if (!kind)
        throw Exception("\"" + fileName_ + "\" cannot be placed: modules of the kind \"" +
                        ExternalKindName(kind_) + "\" are not available in this version.");
    // The panel comes before the record because the module's create receives it.
    void* panel = desktop_.Port().CreatePanel(*this);
    try {
        // rec_ is set before the check, so that a record CheckRecord refuses can still be given
        // back by DestroyRecord below.
        rec_ = kind->Create(*this, entry, panel, ops_);
        CheckRecord();
    } catch (...) {
        // Nothing half-made stays behind: the record goes back to its module, the panel away.
        DestroyRecord();
        desktop_.Port().DestroyPanel(*this);
        throw;
    }
    FillHostCallbacks(*rec_);
    kindOps_ = kind;
    feedsZeros_ = kind->FeedsZeros();
    // Arrange measures the title and counts the pins, so both have to be in place before it runs.
    title_ = Name();
    BuildPins();
    beginsPass_ = kind->BeginsPass(*this);
    Arrange();
    // Set last: until then FitPins does nothing and the destructor does not call TakeDown.
    built_ = true;
}

// Once this has passed, BuildPins and FitPins can rely on a record that exists and on pin counts
// from 0 to FW_MAX_PINS. Only the first problem found is named.
void TModule::CheckRecord() const {
    std::string problem;
    if (!rec_)
        problem = "it made no module record";
    else if (rec_->InputCount < 0 || rec_->InputCount > FW_MAX_PINS || rec_->OutputCount < 0 ||
             rec_->OutputCount > FW_MAX_PINS)
        problem = "it asks for " + std::to_string(rec_->InputCount) + " inputs and " +
                  std::to_string(rec_->OutputCount) + " outputs, and a module has at most " +
                  std::to_string(FW_MAX_PINS) + " of each";
    else if (rec_->HasSettings && (!ops_.show || !ops_.hide))
        problem = "it has settings but does not export show and hide";
    if (!problem.empty()) throw Exception("The module \"" + fileName_ + "\" cannot be used: " + problem + ".");
}

// Negative positions ask for the default place. With TitleTop, InputsTop and OutputsTop all -1 and
// both rows present, inputs stand at 8, the title at 8 + 24 = 32 and outputs at 56, so the bottom
// is 80. Only a TitleTop of exactly -1 moves below the inputs; -2 stays at 8. The record's Height
// can enlarge the module but not cut it. Outputs get no Left here, since that depends on the width
// Arrange finds.
void TModule::BuildPins() {
    const TModuleRecord& rec = *rec_;
    layout_.TitleTop = rec.TitleTop < 0 ? 8 : rec.TitleTop;
    int bottom;
    if (rec.InputCount > 0) {
        if (rec.TitleTop == -1) layout_.TitleTop += 24;
        int top = rec.InputsTop < 0 ? 8 : rec.InputsTop;
        std::vector<std::string> names = PinNames(rec.InputNames, rec.InputCount);
        for (int n = 1; n <= rec.InputCount; ++n) {
            auto& pin = inputs_.emplace_back(std::make_unique<TInput>(*this, n, names[static_cast<size_t>(n - 1)]));
            pin->Left = (n - 1) * 24 + 8;
            pin->Top = top;
        }
    }
    if (rec.OutputCount < 1) {
        bottom = layout_.TitleTop + 24;
    } else {
        int top = rec.OutputsTop < 0 ? layout_.TitleTop + 24 : rec.OutputsTop;
        std::vector<std::string> names = PinNames(rec.OutputNames, rec.OutputCount);
        for (int n = 1; n <= rec.OutputCount; ++n)
            outputs_.emplace_back(std::make_unique<TOutput>(*this, n, names[static_cast<size_t>(n - 1)]))->Top = top;
        bottom = top + 24;
    }
    Height = std::max(bottom, static_cast<int>(rec.Height));
    layout_.MarkerTop = Height - MarkerSize - 1;
}

TModule::~TModule() {
    if (built_) TakeDown(); // else Build has already taken back what it made
    // Last: until here the watchdog may still be naming this module.
    ForgetModuleCalls(*this);
}

// The order matters. The port hears of it while pins and record still exist. The highlight goes
// before the outputs, because the desktop refers to one of them. The record goes before the panel,
// which the module was given at its create.
void TModule::TakeDown() {
    desktop_.Port().CloseDetails(*this);
    desktop_.Port().ModuleDestroying(*this);
    if (desktop_.HighlightedOutput() && &desktop_.HighlightedOutput()->Owner() == this) desktop_.Unhighlight();
    for (auto& input : inputs_) input->Disconnect();
    inputs_.clear();
    for (auto& output : outputs_) output->Disconnect();
    outputs_.clear();
    DestroyRecord();
    desktop_.Port().DestroyPanel(*this);
}

void TModule::DestroyRecord() {
    if (rec_ && ops_.destroy) {
        // The module goes whatever its destroy does: a fault is only told on stderr.
        TCallScope scope(*this, TModuleCall::Destroy);
        try {
            ops_.destroy(rec_);
        } catch (...) {
            ReportCaughtException(*this, TModuleCall::Destroy);
        }
    }
    // Cleared even when destroy failed, so a second call does nothing.
    rec_ = nullptr;
}

// One entry per pin: three inputs with the first and last linked give "1||1|".
void TModule::UpdateInputLinks() {
    inputLinks_.clear();
    for (auto& input : inputs_) inputLinks_ += input->IsLinked() ? "1|" : "|";
}

void TModule::UpdateOutputLinks() {
    outputLinks_.clear();
    for (auto& output : outputs_) outputLinks_ += output->IsLinked() ? "1|" : "|";
}

// Does not fit the width to the new title; Rename calls Arrange for that.
void TModule::SetTitle(const std::string& title) {
    title_ = title;
    Changed();
}

// An empty answer brings back the default name.
void TModule::Rename(const std::string& answer) {
    SetTitle(answer.empty() ? Name() : answer);
    Arrange();
}

void TModule::SetColor(TColor color) {
    color_ = color;
    Changed();
}

void TModule::SetLayer(int layer) {
    // Clamped first, because the layer is used as an index into ShowLayer just below.
    layer_ = std::clamp(layer, 0, TFlarewaveSettings::LayerCount - 1);
    bool shown = desktop_.Host().Settings.ShowLayer[static_cast<size_t>(layer_)];
    SetVisible(shown);
    if (!shown) SetSelected(false); // a hidden layer takes its modules out of the selection
    Changed();
}

void TModule::SetVisible(bool visible) {
    visible_ = visible; // pasted modules stay selected while they are carried hidden
    Changed();
    desktop_.Port().LinksChanged();
}

void TModule::SetId(std::string id) {
    // The new id is already in place when the desktop is told of the old one.
    std::string old = std::exchange(id_, std::move(id));
    desktop_.IdChanged(*this, old);
}

void TModule::SetSelected(bool selected) {
    // Without this return the desktop would be told of selection changes that did not happen.
    if (selected == selected_) return;
    selected_ = selected;
    desktop_.SelectionChanged(*this);
    Changed();
}

void TModule::SetUsedForScene(bool used) {
    if (!TakesPartInScenes()) return;
    usedForScene_ = used;
    Changed();
}

void TModule::SetBounds(int left, int top) {
    Left = left;
    Top = top;
    Changed();
    desktop_.Port().LinksChanged();
}

// The width is the largest of the record's, the pins' and the title's. With a record width of 0,
// three outputs and a title 50 wide, the pins need 3 * 24 + 9 = 81 and the title 56 + 16 = 72, so
// the module is 81 wide. Outputs are aligned to the right: here they start at 81 - 72 - 1 = 8,
// then 32 and 56. It has to run again whenever the title or the number of pins changes.
void TModule::Arrange() {
    int titleWidth = desktop_.Port().TitleWidth(title_);
    int pins = std::max(InputCount(), OutputCount());
    int w = std::max(rec_->Width, 0);
    w = std::max(w, pins * 24 + 9);
    w = std::max(w, (titleWidth + 7) / 8 * 8 + 16);
    Width = w;
    layout_.TitleLeft = 1;
    layout_.TitleWidth = w - 2;
    int n = OutputCount();
    for (int k = 1; k <= n; ++k) Output(k).Left = (k - 1) * 24 + w - n * 24 - 1;
    layout_.MarkerLeft = w - MarkerSize - 1;
    layout_.StripWidth = w - 2;
    layout_.SettingsLeft = w - 11;
    Changed();
}

namespace {

// The text up to the first NUL within the reported length: a module that reports more than it
// wrote would otherwise put the rest of the fresh buffer, zeros, into the desktop file. A save
// that fails gives no text: the rest of the desktop is still saved.
std::string SaveText(TModule& module, TModuleCall call, FwSaveFn save, TModuleRecord* rec) {
    if (!save) return std::string();
    std::string text(FW_BUFFER_SIZE, '\0');
    int32_t length = GuardedCall(module, call, int32_t{0}, [&] { return save(rec, text.data(), FW_BUFFER_SIZE); });
    auto reported = static_cast<size_t>(std::clamp<int32_t>(length, 0, FW_BUFFER_SIZE));
    // A module that reports 10 but wrote "abc" gives 3 characters, and a negative length gives
    // none. Without a NUL, find returns npos, the largest size, so the reported length decides.
    text.resize(std::min(reported, text.find('\0')));
    return text;
}

} // namespace

// The guarded calls change only the fault log, which is no part of what the module is.
std::string TModule::SaveSettings() const {
    return SaveText(const_cast<TModule&>(*this), TModuleCall::Save, ops_.save, rec_);
}

std::string TModule::SaveScene() const {
    return SaveText(const_cast<TModule&>(*this), TModuleCall::SaveScene, ops_.savescene, rec_);
}

void TModule::OpenSettings(const std::string& settings) const {
    GuardedCall(const_cast<TModule&>(*this), TModuleCall::Open, [&] { ops_.open(rec_, settings.c_str()); });
    // Runs even when open has failed, since the module may have taken over part of the settings by
    // then.
    const_cast<TModule&>(*this).FitPins();
}

void TModule::OpenScene(const char* data, int32_t fadeTimeMs) const {
    if (!ops_.openscene) return;
    GuardedCall(const_cast<TModule&>(*this), TModuleCall::OpenScene, [&] { ops_.openscene(rec_, data, fadeTimeMs, 0); });
}

void TModule::Show(void* window) const {
    if (ops_.show) GuardedCall(const_cast<TModule&>(*this), TModuleCall::Show, [&] { ops_.show(rec_, window); });
}

void TModule::Hide() const {
    if (ops_.hide) GuardedCall(const_cast<TModule&>(*this), TModuleCall::Hide, [&] { ops_.hide(rec_); });
    const_cast<TModule&>(*this).FitPins(); // the view may have changed what the settings use
}

// Lets a module use fewer pins than its record declares. The record's counts go in as the starting
// values, so a pins function that writes nothing gets all of them. With 4 declared inputs, an
// answer of 0 becomes 1 and an answer of 9 becomes 4.
void TModule::FitPins() {
    if (!ops_.pins || !built_ || !rec_) return;
    int32_t inputs = rec_->InputCount, outputs = rec_->OutputCount;
    GuardedCall(*this, TModuleCall::Pins, [&] { ops_.pins(rec_, &inputs, &outputs); });
    inputs = std::clamp<int32_t>(inputs, rec_->InputCount > 0 ? 1 : 0, rec_->InputCount);
    outputs = std::clamp<int32_t>(outputs, rec_->OutputCount > 0 ? 1 : 0, rec_->OutputCount);
    if (inputs == InputCount() && outputs == OutputCount()) return;
    // Must come before the rows are resized, as the highlighted output may be among those removed.
    if (desktop_.HighlightedOutput() && &desktop_.HighlightedOutput()->Owner() == this) desktop_.Unhighlight();
    ResizeRow(inputs_, inputs, rec_->InputNames, rec_->InputCount);
    ResizeRow(outputs_, outputs, rec_->OutputNames, rec_->OutputCount);
    // The link strings hold one entry per pin, so they are rebuilt even if no link was cut.
    UpdateInputLinks();
    UpdateOutputLinks();
    Arrange();
    desktop_.Port().LinksChanged();
}

template <typename Pin>
void TModule::ResizeRow(std::vector<std::unique_ptr<Pin>>& row, int count, const char* names, int recordCount) {
    // Pins are removed from the end, so the others keep their numbers and links: going from 4 to 2
    // drops pin 4, then pin 3. Each is disconnected before it is destroyed.
    while (static_cast<int>(row.size()) > count) {
        row.back()->Disconnect();
        row.pop_back();
    }
    if (static_cast<int>(row.size()) == count) return;
    // Split by the record's full count, so that a returning pin gets the name of its own number.
    const std::vector<std::string> all = PinNames(names, recordCount);
    // Pins that come back stand where they stood when the record's rows were built.
    const int top = row.empty() ? 0 : row.front()->Top;
    for (int n = static_cast<int>(row.size()) + 1; n <= count; ++n) {
        auto& pin = row.emplace_back(std::make_unique<Pin>(*this, n, all[static_cast<size_t>(n - 1)]));
        // This is the final place for inputs; outputs are moved to the right by the Arrange that
        // FitPins calls afterwards.
        pin->Left = (n - 1) * 24 + 8;
        pin->Top = top;
    }
}

void TModule::ForwardKey(uint32_t key, int32_t keyData) const {
    if (ops_.keyboard)
        GuardedCall(const_cast<TModule&>(*this), TModuleCall::Keyboard, [&] { ops_.keyboard(rec_, key, keyData); });
}

// Asks the module which levels it sends. The run is filled in even when the result is false, and
// the result is false when the call throws or the universe name is empty.
bool TModule::Sent(TSentRun& run) const {
    if (!ops_.sent) return false;
    char name[FW_UNIVERSE_NAME_SIZE] = {};
    int32_t first = 1, count = 0;
    run.Levels.fill(0); // for a module that writes only what it feeds
    const bool sends = GuardedCall(const_cast<TModule&>(*this), TModuleCall::Sent, false, [&] {
        return ops_.sent(rec_, name, FW_UNIVERSE_NAME_SIZE, run.Levels.data(), &first, &count) != 0;
    });
    // The module may have filled the whole buffer, and the assignment below reads up to a NUL.
    name[FW_UNIVERSE_NAME_SIZE - 1] = '\0';
    run.Universe = name;
    run.First = std::clamp(first, 1, FW_UNIVERSE_SIZE);
    // Keeps the run inside the universe: a First of FW_UNIVERSE_SIZE leaves a Count of at most 1.
    run.Count = std::clamp(count, 0, FW_UNIVERSE_SIZE + 1 - run.First);
    return sends && !run.Universe.empty();
}

std::string TModule::FaultHint() const {
    std::string hint;
    for (const TFault& fault : faults_.Faults()) {
        if (!hint.empty()) hint += '\n';
        hint += fault.Message;
        // Appended piece by piece: GCC 12 warns falsely at -O3 on " (" + text.
        if (fault.Count > 1) hint.append(" (").append(std::to_string(fault.Count)).append(" times)");
    }
    // Unlisted faults occur only once the list is full, so this line always follows others and may
    // start with a line break.
    if (faults_.Unlisted() > 0)
        hint.append("\n").append(std::to_string(faults_.Unlisted())).append(" further faults of other kinds.");
    return hint;
}

// Clearing the log also makes known faults new again: the next one is reported, not just counted.
// A component passes this on to the modules inside it, at every depth.
void TModule::RunAgain() {
    faults_.Clear();
    stopped_ = false;
    if (TDesktop* inner = InnerDesktop())
        for (TModule* m : inner->Modules()) m->RunAgain();
    Changed();
}

void TModule::Changed() const { desktop_.Port().ModuleChanged(const_cast<TModule&>(*this)); }

} // namespace fw
