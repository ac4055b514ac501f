/*
 * Records a change to the desktop as the difference between two captured shapes and plays it back
 * in either direction. The constructor takes the shape before the change, Removing copies a module
 * about to go, and Finish compares with the shape afterwards, filling an old and a new side and a
 * list of changed looks. Undo and Redo both run Apply with the sides swapped. A settings change
 * skips the comparison and makes the module again. Modules are found by id, because one that was
 * made again is another object.
 */
#include "engine/app/edits.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "engine/app/document.h"
#include "engine/core/errors.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/module_xml.h"
#include "engine/module/module.h"

namespace fw {
namespace {

TModuleLook LookOf(const TModule& m) {
    return {m.Id(), m.Left, m.Top, m.GetTitle(), m.GetColor(), m.Layer(), m.IsUsedForScene(), m.ExcludeFromFadeTime};
}

// Calls a setter only where the value differs, so an unchanged property causes no work in the
// module. The id is not applied: the caller has already matched it.
void ApplyLook(TModule& m, const TModuleLook& look) {
    if (m.Left != look.Left || m.Top != look.Top) m.SetBounds(look.Left, look.Top);
    if (m.GetTitle() != look.Title) {
        m.SetTitle(look.Title);
        m.Arrange();
    }
    if (m.GetColor() != look.Color) m.SetColor(look.Color);
    if (m.Layer() != look.Layer) m.SetLayer(look.Layer);
    if (m.IsUsedForScene() != look.UsedForScene) m.SetUsedForScene(look.UsedForScene);
    m.ExcludeFromFadeTime = look.ExcludeFromFadeTime;
}

// The pointers hold only until a module is deleted or made, so Apply builds the map again after
// doing either. If an id occurred twice, the first module would win.
std::unordered_map<std::string, TModule*> ModulesById(const TDesktop& desktop) {
    std::unordered_map<std::string, TModule*> byId;
    for (TModule* m : desktop.Modules()) byId.emplace(m->Id(), m);
    return byId;
}

std::vector<std::string> OrderOf(const TDesktopShape& shape) {
    std::vector<std::string> ids;
    ids.reserve(shape.Modules.size());
    for (const TModuleLook& look : shape.Modules) ids.push_back(look.Id);
    return ids;
}

// What lies in a but not in b; both sorted.
std::vector<TLinkRecord> LinksOnlyIn(const std::vector<TLinkRecord>& a, const std::vector<TLinkRecord>& b) {
    std::vector<TLinkRecord> only;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only));
    return only;
}

} // namespace

TDesktopShape CaptureShape(const TDesktop& desktop) {
    TDesktopShape shape;
    shape.Modules.reserve(desktop.Modules().size());
    for (TModule* m : desktop.Modules()) {
        shape.Modules.push_back(LookOf(*m));
        // Outputs count from 1. Links are read from their output end alone, so a link is not
        // recorded a second time at its input.
        for (int k = 1; k <= m->OutputCount(); ++k) {
            const TOutput& output = m->Output(k);
            if (output.IsLinked()) shape.Links.push_back({m->Id(), k, output.TargetModule()->Id(), output.TargetInput()});
        }
    }
    // LinksOnlyIn needs sorted input. The modules are left unsorted, because their sequence is the
    // desktop order that OrderOf reads.
    std::sort(shape.Links.begin(), shape.Links.end());
    return shape;
}

TModuleCopy CopyOf(TDocument& document, TModule& module) {
    TModuleCopy copy{module.Id(), ModuleToXml(module), module.SaveSettings(), LookOf(module), {}};
    if (module.TakesPartInScenes()) copy.Scenes = document.Programs().SceneEntriesOf(module.Id());
    return copy;
}

// Settings given here take the place of those in the copy; everything else comes from the copy.
// Look and scene entries are put on afterwards, as they need the module to exist. Throws when the
// copy's XML does not parse.
TModule& MakeCopy(TDocument& document, const TModuleCopy& copy, const std::optional<std::string>& settings) {
    pugi::xml_document xml;
    if (!xml.load_string(copy.Xml.c_str())) throw Exception("The module \"" + copy.Look.Title + "\" cannot be made again.");
    TDesktop& desktop = document.Programs().Desktop();
    const std::string& text = settings ? *settings : copy.Settings;
    TModule& module = ReadModuleElement(xml.document_element(), desktop, true, false, nullptr, 0, 0, &text);
    ApplyLook(module, copy.Look);
    if (!copy.Scenes.empty()) document.Programs().RestoreSceneEntries(module.Id(), copy.Scenes);
    return module;
}

TDesktopEdit::TDesktopEdit(TDocument& document)
    : document_(&document), before_(CaptureShape(document.Programs().Desktop())) {}

// To be called while the module is still on the desktop. Finish gets its copies of removed modules
// from here alone, so without this call an undo has nothing to make the module from.
void TDesktopEdit::Removing(TModule& module) { removing_.push_back(CopyOf(*document_, module)); }

bool TDesktopEdit::Finish() {
    TDesktop& desktop = document_->Programs().Desktop();
    TDesktopShape after = CaptureShape(desktop);
    std::map<std::string, const TModuleLook*> was;
    for (const TModuleLook& look : before_.Modules) was.emplace(look.Id, &look);
    std::map<std::string, const TModuleLook*> is;
    for (const TModuleLook& look : after.Modules) is.emplace(look.Id, &look);

    // Keeps a copy only if the module was there before and is gone now. One made and removed
    // within the same edit, or announced but still there, leaves no copy.
    for (TModuleCopy& copy : removing_)
        if (!is.count(copy.Id) && was.count(copy.Id)) old_.Copies.push_back(std::move(copy));
    removing_.clear();
    auto byId = ModulesById(desktop);
    for (const TModuleLook& look : after.Modules)
        if (!was.count(look.Id)) new_.Copies.push_back(CopyOf(*document_, *byId.at(look.Id)));
    for (const TModuleLook& look : after.Modules) {
        auto it = was.find(look.Id);
        if (it != was.end() && !(*it->second == look)) looks_.push_back({*it->second, look});
    }
    std::vector<std::string> oldOrder = OrderOf(before_), newOrder = OrderOf(after);
    // The order of the modules present on both sides shows whether anything was really moved. From
    // A, B, C to C, A, B the lists differ. From A, B, C to A, C both are A, C, and the orders are
    // kept only because B has a copy. Empty orders tell Apply to leave the order alone.
    std::vector<std::string> common;
    for (const std::string& id : oldOrder)
        if (is.count(id)) common.push_back(id);
    std::vector<std::string> commonAfter;
    for (const std::string& id : newOrder)
        if (was.count(id)) commonAfter.push_back(id);
    if (common != commonAfter || !old_.Copies.empty() || !new_.Copies.empty()) {
        old_.Order = std::move(oldOrder);
        new_.Order = std::move(newOrder);
    }
    // A link moved from one input to another shows up on both sides: the old target here, the new
    // one in new_.Links.
    old_.Links = LinksOnlyIn(before_.Links, after.Links);
    new_.Links = LinksOnlyIn(after.Links, before_.Links);
    // The was map points into before_, so it can be emptied only now that the comparison is done.
    before_ = {};
    return !old_.Copies.empty() || !new_.Copies.empty() || !looks_.empty() || !old_.Order.empty() ||
           !old_.Links.empty() || !new_.Links.empty();
}

// A filled settingsId_ is what marks this kind of edit for Apply and MergeSettings. The shape the
// constructor captured is dropped, since Finish has no part in it.
TDesktopEdit TDesktopEdit::SettingsChange(TDocument& document, const std::string& id, std::string before,
                                          std::string after) {
    TDesktopEdit edit(document);
    edit.before_ = {};
    edit.settingsId_ = id;
    edit.old_.Settings = std::move(before);
    edit.new_.Settings = std::move(after);
    return edit;
}

// Keeps the old side and takes over only the newer result: a change from 1 to 2 merged with one
// from 2 to 3 undoes straight from 3 to 1.
bool TDesktopEdit::MergeSettings(const TDesktopEdit& later) {
    if (settingsId_.empty() || later.settingsId_ != settingsId_) return false;
    new_.Settings = later.new_.Settings;
    return true;
}

void TDesktopEdit::Undo() { Apply(new_, old_, true); }
void TDesktopEdit::Redo() { Apply(old_, new_, false); }

// Takes the desktop from one side to the other. The from side is not const, because its module
// copies are refreshed on the way.
void TDesktopEdit::Apply(TSide& from, const TSide& to, bool undo) {
    TDesktop& desktop = document_->Programs().Desktop();
    TStoppedClock stop(desktop.Host().Clock);
    desktop.SuspendPaint();
    struct Resume {
        TDesktop& desktop;
        ~Resume() { desktop.ResumePaint(); }
    } resume{desktop};
    desktop.SelectAll(false);

    auto byId = ModulesById(desktop);
    if (!settingsId_.empty()) {
        // Made again with the other settings: the module's own open is the one way in.
        auto it = byId.find(settingsId_);
        if (it == byId.end()) return;
        // Links and order are captured before the module is deleted. The copy is taken fresh too,
        // so the present look and scene entries survive and only the settings come from the edit.
        TDesktopShape shape = CaptureShape(desktop);
        TModuleCopy copy = CopyOf(*document_, *it->second);
        document_->DeleteModule(*it->second);
        MakeCopy(*document_, copy, to.Settings);
        byId = ModulesById(desktop);
        // Only links with an end on the module made again need connecting; the map was rebuilt
        // because its old pointer is dead.
        for (const TLinkRecord& link : shape.Links)
            if (link.From == settingsId_ || link.To == settingsId_)
                if (byId.count(link.From) && byId.count(link.To))
                    byId[link.From]->Output(link.Output).Connect(byId[link.To], link.Input);
        std::vector<TModule*> order;
        for (const TModuleLook& look : shape.Modules)
            if (byId.count(look.Id)) order.push_back(byId[look.Id]);
        desktop.SetOrder(order);
        return;
    }

    // Modules only on this side go (taken again as they are now, scene data included).
    for (TModuleCopy& copy : from.Copies) {
        auto it = byId.find(copy.Id);
        if (it == byId.end()) continue;
        // Refreshed so that the opposite step brings back the module as it was last, not as it was
        // when the edit was recorded.
        copy = CopyOf(*document_, *it->second);
        document_->DeleteModule(*it->second);
    }
    for (const TModuleCopy& copy : to.Copies) MakeCopy(*document_, copy);
    byId = ModulesById(desktop);

    for (const TLookChange& change : looks_) {
        auto it = byId.find(change.Before.Id);
        if (it != byId.end()) ApplyLook(*it->second, undo ? change.Before : change.After);
    }
    if (!to.Order.empty()) {
        std::vector<TModule*> order;
        for (const std::string& id : to.Order)
            if (auto it = byId.find(id); it != byId.end()) order.push_back(it->second);
        desktop.SetOrder(order);
    }
    // Old links go before new ones come. An output is disconnected only if it still leads to the
    // recorded input; one that leads elsewhere by now is left alone.
    for (const TLinkRecord& link : from.Links)
        if (auto it = byId.find(link.From); it != byId.end() && link.Output <= it->second->OutputCount()) {
            TOutput& output = it->second->Output(link.Output);
            if (output.IsLinked() && output.TargetModule()->Id() == link.To && output.TargetInput() == link.Input)
                output.Disconnect();
        }
    for (const TLinkRecord& link : to.Links) {
        // This from is an iterator and hides the parameter of the same name.
        auto from = byId.find(link.From), target = byId.find(link.To);
        if (from == byId.end() || target == byId.end()) continue;
        if (link.Output > from->second->OutputCount() || link.Input > target->second->InputCount()) continue;
        // The input is freed first, so that a link it holds now gives way to the recorded one.
        target->second->Input(link.Input).Disconnect();
        from->second->Output(link.Output).Connect(target->second, link.Input);
    }
    // Last, since modules may have been made again or put on another layer above.
    desktop.ApplyLayerVisibility();
}

} // namespace fw
