#include "engine/kinds/component_module.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/pass.h"
#include "engine/desktop/xml_format.h"
#include "engine/kinds/builtin_record.h"

namespace fw {
namespace {

// What every record of the three kinds holds besides itself.
struct TComponent {
    TModuleRecord Rec{};
    std::unique_ptr<TDesktop> Inner; // the component module's desktop; null for the pseudo modules
    TModule* In = nullptr;           // the inner desktop's component input, where values enter
    uint64_t Within = 0;             // the modules inside it, however deep
    std::string Name, InputNames, OutputNames;
};

TComponent& Of(TModuleRecord* rec) { return *reinterpret_cast<TComponent*>(rec); }

Exception PlacedInsideItself(const std::string& fileName) {
    return Exception("The component \"" + fileName + "\" cannot be placed inside itself.");
}

// The modules a desktop holds, those inside its components included.
uint64_t ModulesWithin(const TDesktop& desktop) {
    const bool ours = dynamic_cast<const TComponentModuleKind*>(desktop.Host().Kind(ekComponent)) != nullptr;
    uint64_t count = 0;
    for (TModule* m : desktop.Modules()) count += 1 + (ours && m->Kind() == ekComponent ? Of(m->Rec()).Within : 0);
    return count;
}

// How many modules placing a component builds, itself and all inside it, counted from the files
// before anything is built: each file is read once, and counting stops once past the cap.
class TComponentCount {
public:
    TComponentCount(const TCatalog& catalog, uint64_t cap) : catalog_(catalog), cap_(cap) {}

    // At most cap + 1.
    uint64_t Count(const TExternal& entry) {
        if (auto known = counted_.find(entry.FileName); known != counted_.end()) return known->second;
        if (std::find(open_.begin(), open_.end(), entry.FileName) != open_.end())
            throw PlacedInsideItself(entry.FileName);
        open_.push_back(entry.FileName);
        uint64_t total = 1;
        for (const std::string& file : ComponentModuleFiles(entry.Path())) {
            const TExternal* inner = catalog_.FindExternal(file);
            total += inner && inner->Kind == ekComponent ? Count(*inner) : 1;
            if (total > cap_) break;
        }
        open_.pop_back();
        return counted_[entry.FileName] = std::min(total, cap_ + 1);
    }

private:
    const TCatalog& catalog_;
    const uint64_t cap_;
    std::map<std::string, uint64_t> counted_;
    std::vector<std::string> open_; // the files being counted, outermost first
};

// A component on a desktop of its own is counted whole before it is built; the ones inside it
// are part of that count.
void CheckModuleLimit(const TModule& module, const TExternal& entry) {
    const TDesktop& desktop = module.Desktop();
    if (desktop.InsideComponent()) return;
    const auto limit = static_cast<uint64_t>(std::max(desktop.Host().Settings.MaxComponentModules, 1));
    const uint64_t present = ModulesWithin(desktop);
    const uint64_t room = present < limit ? limit - present : 0;
    if (TComponentCount(desktop.Host().Catalog, room).Count(entry) > room)
        throw Exception("The component \"" + entry.FileName +
                        "\" cannot be placed: with the modules inside it the desktop would hold more than " +
                        std::to_string(limit) + " modules (the setting \"MaxComponentModules\").");
}

std::string ChannelNames(int count) {
    std::string names;
    for (int n = 1; n <= count; ++n) names += "Channel " + std::to_string(n) + " spectrum|";
    return names;
}

// The first module of that kind in the desktop's order: the one that counts.
TModule* FirstOfKind(const TDesktop& desktop, ExternalKind kind) {
    for (TModule* m : desktop.Modules())
        if (m->Kind() == kind) return m;
    return nullptr;
}

// The record of any of the three kinds: every pin named "Channel N spectrum".
TModuleRecord* MakeRecord(void* panel, TModuleOps& ops, std::string name, int inputs, int outputs, void* data,
                          FwActionFn action, std::unique_ptr<TDesktop> inner = nullptr) {
    auto* c = new TComponent;
    c->Inner = std::move(inner);
    c->Name = std::move(name);
    c->InputNames = ChannelNames(inputs);
    c->OutputNames = ChannelNames(outputs);
    FillBuiltInRecord(c->Rec, panel,
                      {.Name = c->Name.c_str(), .InputCount = inputs, .InputNames = c->InputNames.c_str(),
                       .OutputCount = outputs, .OutputNames = c->OutputNames.c_str(), .Data = data});
    BindQuietOperations(ops);
    ops.destroy = [](TModuleRecord* r) { delete &Of(r); };
    ops.action = action;
    return &c->Rec;
}

// Where a pseudo module sits: the desktop of the component that holds it, or none.
void* HoldingComponent(TModule& module) { return module.Desktop().InsideComponent() ? &module.Desktop() : nullptr; }

// Input 0 is the inner output module sending out: let it through. A value at input k enters the
// inner desktop once, at output k of the inner component input: in the call for output k, or,
// where the component has fewer outputs than k, in its first call of that arrival.
uint8_t ComponentAction(TModuleRecord* rec, int32_t input, int32_t output, const char*, const char*, FwValue* values) {
    if (input <= 0) return 1;
    const int outputs = rec->OutputCount;
    if (output != input && !(input > outputs && output == (outputs > 0 ? 1 : 0))) return 0;
    TComponent& component = Of(rec);
    if (component.In) component.Inner->Pass().EmitOutput(*component.In, 0, input, values);
    return 0;
}

// Inside a component, a value at input k leaves at the component's output k, now.
uint8_t ComponentOutAction(TModuleRecord* rec, int32_t input, int32_t, const char*, const char*, FwValue* values) {
    auto* inner = static_cast<TDesktop*>(rec->Data);
    if (TModule* component = inner ? inner->OwnerModule() : nullptr)
        component->Desktop().Pass().EmitOutput(*component, 0, input, values);
    return 0;
}

} // namespace

TModuleRecord* TComponentModuleKind::Create(TModule& module, const TExternal& entry, void* panel, TModuleOps& ops) {
    // A component that holds itself, however deep, would be read without end.
    for (TModule* outer = module.Desktop().OwnerModule(); outer; outer = outer->Desktop().OwnerModule())
        if (outer->FileName() == entry.FileName) throw PlacedInsideItself(entry.FileName);
    CheckModuleLimit(module, entry);
    auto inner = std::make_unique<TDesktop>(module.Desktop().Host(), nullptr, &module);
    LoadComponentFile(*inner, entry.Path()); // raises the reader's message
    const uint64_t within = ModulesWithin(*inner);
    int inputs = 0, outputs = 0;
    TModule* in = FirstOfKind(*inner, ekComponentIn);
    if (in)
        for (int k = in->OutputCount(); k >= 1 && !inputs; --k)
            if (in->Output(k).IsLinked()) inputs = k;
    if (TModule* out = FirstOfKind(*inner, ekComponentOut))
        for (int n = out->InputCount(); n >= 1 && !outputs; --n)
            if (out->Input(n).IsLinked()) outputs = n;

    TDesktop* data = inner.get();
    TModuleRecord* rec = MakeRecord(panel, ops, entry.FileName, inputs, outputs, data, ComponentAction, std::move(inner));
    Of(rec).Within = within;
    Of(rec).In = in;
    return rec;
}

void TComponentModuleKind::BeginPass(TModule& module, TPass&) const {
    if (TDesktop* inner = InnerDesktop(module)) inner->Process();
}

TDesktop* TComponentModuleKind::InnerDesktop(const TModule& module) const {
    return module.Rec() ? Of(module.Rec()).Inner.get() : nullptr;
}

TModuleRecord* TComponentInKind::Create(TModule& module, const TExternal&, void* panel, TModuleOps& ops) {
    auto passOn = [](TModuleRecord*, int32_t, int32_t, const char*, const char*, FwValue*) -> uint8_t { return 1; };
    return MakeRecord(panel, ops, "Component input", 0, ComponentChannels, HoldingComponent(module), passOn);
}

bool TComponentInKind::BeginsPass(const TModule& module) const { return !module.Desktop().InsideComponent(); }

void TComponentInKind::BeginPass(TModule& module, TPass& pass) const { pass.SetOffZeros(module); }

TModuleRecord* TComponentOutKind::Create(TModule& module, const TExternal&, void* panel, TModuleOps& ops) {
    return MakeRecord(panel, ops, "Component output", ComponentChannels, 0, HoldingComponent(module),
                      ComponentOutAction);
}

} // namespace fw
