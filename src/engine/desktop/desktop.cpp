/*
 * Keeps the modules of one desktop: their ownership, back-to-front order, lookup by id, selection
 * and links. modules_ owns them, while order_, selection_, byId_ and positions_ hold plain
 * pointers, so a destroyed module has to leave all of these too. Positions are computed lazily: a
 * reordering leaves them stale and the next IndexOfModule rebuilds them. A new link first cuts the
 * existing ones that would close a loop with it. Changes in stacking and links are passed on to
 * port_ for display.
 */
#include "engine/desktop/desktop.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <unordered_set>

#include "engine/core/errors.h"
#include "engine/core/settings.h"
#include "engine/core/text.h"

namespace fw {
namespace {

// Removes the pointer only and never deletes the object; a list without the item stays as it is.
template <typename T> void Erase(std::vector<T*>& list, const T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

// A null port is replaced by the headless_ member, so the methods here call port_ without a check.
TDesktop::TDesktop(THostContext& host, IDesktopPort* port, TModule* owner)
    : host_(host), port_(port ? port : &headless_), owner_(owner), pass_(*this) {}

TDesktop::~TDesktop() { DestroyAll(); }

TModule& TDesktop::AddModule(int top, bool visible, const std::string& id, const std::string& fileName, int left) {
    TStoppedClock stop(host_.Clock);
    // Only DLOPs are limited to one per desktop; other files need no search of the desktop.
    const TExternal* entry = host_.Catalog.FindExternal(fileName);
    TModule* same = entry && entry->Kind == ekDLOP ? FindModuleByFile(fileName) : nullptr;
    if (same && same->Kind() == ekDLOP)
        throw Exception("This desktop already contains a DLOP of type \"" + fileName + "\".\r\n" +
                        "It is not possible to add multiple DLOPs of the same type to a desktop.");
    TModule& module = TModule::Create(*this, id, fileName);
    module.SetBounds(left, top);
    module.SetVisible(visible);
    return module;
}

TModule& TDesktop::AppendModule(std::unique_ptr<TModule> module) {
    // The reference is taken first because the unique_ptr is empty after the move.
    TModule& added = *module;
    modules_.emplace(&added, std::move(module));
    // The new module's index is the old size, so this has to run before push_back: with three
    // modules listed it gets 3. A stale map is left alone, as it will be rebuilt whole.
    if (!positionsStale_) positions_[&added] = static_cast<int>(order_.size());
    order_.push_back(&added);
    IndexId(added);
    pass_.Reserve(modules_.size());
    port_->ZOrderChanged();
    return added;
}

void TDesktop::DestroyModule(TModule& module) {
    auto it = modules_.find(&module);
    // A module this desktop does not list is ignored.
    if (it == modules_.end()) return;
    if (ContextModule == &module) ContextModule = nullptr;
    std::string id = module.Id(); // the module is gone once reset
    it->second.reset(); // takes its links down while it is still listed, as its neighbours expect
    UnindexId(module, id);
    modules_.erase(it);
    Erase(selection_, &module);
    Erase(order_, &module);
    OrderChanged();
}

void TDesktop::IndexId(TModule& module) { byId_.emplace(module.Id(), &module); }

// Several modules may share an id, so the entry is picked by its pointer; erasing by key would
// drop the others as well. The caller passes the id under which the module was indexed, which may
// no longer be its present one.
void TDesktop::UnindexId(TModule& module, const std::string& id) {
    auto [first, last] = byId_.equal_range(id);
    for (auto it = first; it != last; ++it)
        if (it->second == &module) {
            byId_.erase(it);
            return;
        }
}

void TDesktop::IdChanged(TModule& module, const std::string& oldId) {
    if (!modules_.count(&module)) return; // not listed yet: AppendModule indexes it
    UnindexId(module, oldId);
    IndexId(module);
}

void TDesktop::DestroyAll() {
    // First to last, without shifting the list once per module: a module's destroy leaves no
    // link to it behind, so the ones still to come never see a destroyed neighbour.
    ContextModule = nullptr;
    // Erasing the map entry destroys the module; the pointer left in order_ serves only as a key
    // and is not followed again.
    for (TModule* module : order_) modules_.erase(module);
    order_.clear();
    selection_.clear();
    byId_.clear();
    positions_.clear();
    // An empty map is exact for an empty order, so the next AppendModule can extend it directly.
    positionsStale_ = false;
}

void TDesktop::Clear() {
    port_->SetVisible(false);
    try {
        DestroyAll();
    } catch (...) {
        // The port is shown again on failure too, or the desktop would stay hidden.
        port_->SetVisible(true);
        throw;
    }
    port_->SetVisible(true);
}

std::string TDesktop::NewModuleId() const {
    // One generator for the run, seeded once.
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> draw(0, 99999998);
    // Draws again until no listed module has the id. The id is not reserved, so a second call
    // before the module is listed could return the same one.
    for (;;) {
        std::string id = std::to_string(draw(generator));
        if (!FindModuleById(id)) return id;
    }
}

// With a translation, an old id is compared by its numeric value: if 12 maps to "745", both "12"
// and "0012" find module "745". A number that is not in the map, or is too large for long long, is
// looked up unchanged.
TModule* TDesktop::FindModuleById(const std::string& id, const std::map<long long, std::string>* translation) const {
    std::string wanted = id;
    if (translation) {
        // Only a whole decimal number was recorded as an old id; anything else, a number with a
        // "+" included, is looked up as it stands.
        std::optional<long long> number = id.starts_with('+') ? std::nullopt : ReadDecimal<long long>(id);
        if (number) {
            auto it = translation->find(*number);
            if (it != translation->end()) wanted = it->second;
        }
    }
    auto [first, last] = byId_.equal_range(wanted);
    if (first == last) return nullptr;
    TModule* found = first->second;
    // Among modules sharing the id the one furthest back in order_ wins, whatever order the index
    // holds them in.
    for (auto it = std::next(first); it != last; ++it)
        if (IndexOfModule(*it->second) < IndexOfModule(*found)) found = it->second;
    return found;
}

TModule* TDesktop::FindModuleByFile(const std::string& fileName) const {
    for (TModule* module : order_)
        if (module->FileName() == fileName) return module;
    return nullptr;
}

int TDesktop::IndexOfModule(const TModule& module) const {
    // One rebuild serves all lookups until the order changes again, so a run of reorderings does
    // not renumber the list each time. An unlisted module gives -1.
    if (positionsStale_) {
        positions_.clear();
        for (size_t i = 0; i < order_.size(); ++i) positions_[order_[i]] = static_cast<int>(i);
        positionsStale_ = false;
    }
    auto it = positions_.find(&module);
    return it == positions_.end() ? -1 : it->second;
}

void TDesktop::SelectionChanged(TModule& module) {
    // Called on a change of the module's flag only, so a module coming in is not listed yet.
    if (module.IsSelected()) {
        // Appending keeps selection_ in the order in which modules were selected, which the front
        // and back commands follow.
        selection_.push_back(&module);
    } else if (auto it = std::find(selection_.rbegin(), selection_.rend(), &module); it != selection_.rend()) {
        // The base of a reverse iterator lies one past its element, hence the step before base().
        // For the last of three, it.base() is the end and std::next(it).base() is index 2.
        selection_.erase(std::next(it).base()); // found from the back: clearing last first shifts nothing
    }
}

// Selecting all also deselects hidden modules. Clearing relies on SetSelected(false) reaching
// SelectionChanged, which shrinks the list until the loop ends.
void TDesktop::SelectAll(bool select) {
    if (select) {
        for (TModule* module : order_) module->SetSelected(module->IsVisible());
    } else {
        while (!selection_.empty()) selection_.back()->SetSelected(false);
    }
}

// Modules at left 10, width 50 and left 100, width 20 give left 10 and width 110. An empty
// selection returns a default TBounds, without the true that marks a real one.
TBounds TDesktop::SelectionBounds() const {
    TBounds b;
    if (selection_.empty()) return b;
    int top = selection_.front()->Top, left = selection_.front()->Left, bottom = top, right = left;
    for (TModule* m : selection_) {
        top = std::min(top, m->Top);
        left = std::min(left, m->Left);
        bottom = std::max(bottom, m->Top + m->Height);
        right = std::max(right, m->Left + m->Width);
    }
    return {top, left, bottom - top, right - left, true};
}

void TDesktop::SetSelectionVisible(bool visible) {
    // Works on a copy, since a module that becomes hidden leaves selection_ during the loop.
    std::vector<TModule*> selected = selection_;
    for (TModule* m : selected) m->SetVisible(visible);
}

void TDesktop::SetSelectionLayer(int layer) {
    // A module that becomes hidden leaves the selection: step past only those that stay.
    for (size_t i = 0; i < selection_.size();) {
        TModule* m = selection_[i];
        m->SetLayer(layer);
        if (m->IsSelected()) ++i;
    }
    port_->LinksChanged();
}

// The end of order_ is the front, its beginning the back.
void TDesktop::BringModuleToFront(TModule& module) {
    Erase(order_, &module);
    order_.push_back(&module);
    OrderChanged();
    port_->ZOrderChanged();
}

// Listed modules come first in the given order, the rest follow in their present one: A B C D with
// the list C A becomes C A B D. Pointers are only compared, so an entry no longer on the desktop
// is dropped without being touched. Name each module at most once, as repeats are not filtered
// out.
void TDesktop::SetOrder(const std::vector<TModule*>& order) {
    std::unordered_set<TModule*> listed(order.begin(), order.end());
    std::vector<TModule*> next;
    next.reserve(order_.size());
    for (TModule* m : order)
        if (modules_.count(m)) next.push_back(m);
    for (TModule* m : order_)
        if (!listed.count(m)) next.push_back(m);
    // An unchanged order keeps the positions valid and causes no notice to the port.
    if (next == order_) return;
    order_ = std::move(next);
    OrderChanged();
    port_->ZOrderChanged();
}

void TDesktop::SendModuleToBack(TModule& module) {
    Erase(order_, &module);
    order_.insert(order_.begin(), &module);
    OrderChanged();
    port_->ZOrderChanged();
}

void TDesktop::BringSelectionToFront() {
    // Moved one by one in selection order, so the module selected last ends up frontmost.
    for (TModule* m : std::vector<TModule*>(selection_)) BringModuleToFront(*m);
}

void TDesktop::SendSelectionToBack() {
    // Here the module selected last ends up rearmost: with A, then B selected, A B C becomes B A
    // C.
    for (TModule* m : std::vector<TModule*>(selection_)) SendModuleToBack(*m);
}

// The first selected module with a colour other than clBtnFace decides.
TColor TDesktop::SelectionColor() const {
    for (TModule* m : selection_)
        if (m->GetColor() != clBtnFace) return m->GetColor();
    return clBtnFace;
}

void TDesktop::SetSelectionColor(TColor color) {
    for (TModule* m : selection_) m->SetColor(color);
}

void TDesktop::SetSelectionUsedForScene(bool used) {
    for (TModule* m : selection_) m->SetUsedForScene(used);
}

void TDesktop::DeleteSelection(const std::function<void(TModule&)>& deleteModule) {
    while (!selection_.empty()) {
        // The front is read anew each round because a delete may change the selection. Afterwards
        // first is only compared, and followed only if it is still selected.
        TModule* first = selection_.front();
        deleteModule(*first);
        // A delete that left the module in place must not make this loop spin.
        if (!selection_.empty() && selection_.front() == first) first->SetSelected(false);
    }
}

void TDesktop::ApplyLayerVisibility() {
    for (TModule* m : order_) m->SetLayer(m->Layer());
    port_->LinksChanged();
}

void TDesktop::RefreshPins() {
    for (TModule* m : order_) {
        // Pins are numbered from 1, so the count itself is included.
        for (int n = 1; n <= m->InputCount(); ++n) m->Input(n).ResetPin();
        for (int n = 1; n <= m->OutputCount(); ++n) m->Output(n).ResetPin();
    }
}

void TDesktop::ForwardKey(uint32_t key, int32_t keyData) const {
    for (TModule* m : order_) m->ForwardKey(key, keyData);
}

void TDesktop::ResumePaint() {
    // Stops at zero, so a resume without a matching pause cannot unbalance later ones.
    if (paintLock_ > 0) --paintLock_;
    port_->LinksChanged();
}

bool TDesktop::CanLink(const TConnector& a, const TConnector& b) {
    return a.IsOutput() != b.IsOutput() && &a.Owner() != &b.Owner();
}

void TDesktop::LinkByDrag(TConnector& dragged, TConnector& target) {
    // This check also makes the casts below valid: exactly one of the two is an output.
    if (!CanLink(dragged, target)) return;
    auto& output = static_cast<TOutput&>(dragged.IsOutput() ? dragged : target);
    auto& input = static_cast<TInput&>(dragged.IsOutput() ? target : dragged);
    TStoppedClock stop(host_.Clock);
    // The input's old link goes before the search, so that BreakLoops does not follow it and cut
    // more than needed.
    input.Disconnect();
    BreakLoops(input.Owner(), output.Owner());
    output.Connect(&input.Owner(), input.Number());
}

// Cuts each link into t reachable from m, so that a new link from t to m closes no loop. With A to
// B to C linked and C dragged onto A, m is A and t is C: the walk reaches B and cuts B to C,
// leaving C to A to B.
void TDesktop::BreakLoops(TModule& m, TModule& t) {
    // Walked with a list of its own: a chain may be far longer than the call stack allows.
    std::vector<TModule*> pending{&m};
    // Each module is walked once, even where chains rejoin, so the search always ends.
    std::unordered_set<TModule*> seen{&m};
    while (!pending.empty()) {
        TModule* current = pending.back();
        pending.pop_back();
        for (int k = 1; k <= current->OutputCount(); ++k) {
            TOutput& output = current->Output(k);
            if (output.TargetModule() == &t)
                output.Disconnect();
            else if (output.IsLinked() && seen.insert(output.TargetModule()).second)
                pending.push_back(output.TargetModule());
        }
    }
}

void TDesktop::Highlight(TOutput& output) {
    if (highlighted_ == &output) return;
    // The old highlight goes before the tests, so pointing at an unlinked output still clears it.
    Unhighlight();
    if (!output.IsLinked() || !host_.Settings.PaintHighlightedLines) return;
    highlighted_ = &output;
    output.SetBorderColor(clRed);
    output.Target()->SetBorderColor(clRed);
    port_->LinksChanged();
}

void TDesktop::Unhighlight() {
    if (!highlighted_) return;
    TOutput* output = highlighted_;
    // Cleared before the pins are recoloured, so a nested call returns at once.
    highlighted_ = nullptr;
    output->SetBorderColor(clBlack);
    // The link may have been cut since it was highlighted, leaving no input to reset.
    if (TInput* input = output->Target()) input->SetBorderColor(clBlack);
    port_->LinksChanged();
}

} // namespace fw
