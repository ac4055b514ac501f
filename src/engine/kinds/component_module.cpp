#include "engine/kinds/component_module.h"

#include <memory>
#include <string>

#include "engine/app/errors.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/xml_format.h"

namespace fw {
namespace {

// What every record of the three kinds holds besides itself.
struct TComponent {
    TModuleRecord Rec{};
    std::unique_ptr<TDesktop> Inner; // the component module's desktop; null for the pseudo modules
    std::string Name, InputNames, OutputNames;
};

TComponent& Of(TModuleRecord* rec) { return *reinterpret_cast<TComponent*>(rec); }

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

TComponent& Make(void* panel, TModuleOps& ops) {
    auto* c = new TComponent;
    TModuleRecord& rec = c->Rec;
    rec.Handle = panel;
    rec.Width = rec.Height = rec.InputsTop = rec.TitleTop = rec.OutputsTop = -1;
    ops.destroy = [](TModuleRecord* r) { delete &Of(r); };
    ops.show = [](TModuleRecord*, void*) {};
    ops.hide = [](TModuleRecord*) {};
    ops.open = [](TModuleRecord*, const char*) {};
    ops.save = [](TModuleRecord*, char*, int32_t) -> int32_t { return 0; };
    return *c;
}

// Input 0 is the inner output module sending out: let it through. A value at input k enters the
// inner desktop once, at output k of the inner component input: in the call for output k, or,
// where the component has fewer outputs than k, in its first call of that arrival.
uint8_t ComponentAction(TModuleRecord* rec, int32_t input, int32_t output, const char*, const char*, FwValue* values) {
    if (input <= 0) return 1;
    const int outputs = rec->OutputCount;
    if (output != input && !(input > outputs && output == (outputs > 0 ? 1 : 0))) return 0;
    TDesktop& inner = *Of(rec).Inner;
    if (TModule* in = FirstOfKind(inner, ekComponentIn)) inner.EmitOutput(*in, 0, input, values);
    return 0;
}

// Inside a component, a value at input k leaves at the component's output k, now.
uint8_t ComponentOutAction(TModuleRecord* rec, int32_t input, int32_t, const char*, const char*, FwValue* values) {
    auto* inner = static_cast<TDesktop*>(rec->Data);
    if (TModule* component = inner ? inner->OwnerModule() : nullptr)
        component->Desktop().EmitOutput(*component, 0, input, values);
    return 0;
}

} // namespace

TModuleRecord* TComponentModuleKind::Create(TModule& module, const TExternal& entry, void* panel, TModuleOps& ops) {
    // A component that holds itself, however deep, would be read without end.
    for (TModule* outer = module.Desktop().OwnerModule(); outer; outer = outer->Desktop().OwnerModule())
        if (outer->FileName() == entry.FileName)
            throw Exception("The component \"" + entry.FileName + "\" cannot be placed inside itself.");
    auto inner = std::make_unique<TDesktop>(module.Desktop().Host(), nullptr, &module);
    LoadFromXmlFile(*inner, entry.Path(), DesktopXmlRoot); // raises the reader's message
    int inputs = 0, outputs = 0;
    if (TModule* in = FirstOfKind(*inner, ekComponentIn))
        for (int k = in->OutputCount(); k >= 1 && !inputs; --k)
            if (in->Output(k).IsLinked()) inputs = k;
    if (TModule* out = FirstOfKind(*inner, ekComponentOut))
        for (int n = out->InputCount(); n >= 1 && !outputs; --n)
            if (out->Input(n).IsLinked()) outputs = n;

    TComponent& c = Make(panel, ops);
    c.Inner = std::move(inner);
    c.Name = entry.FileName;
    c.InputNames = ChannelNames(inputs);
    c.OutputNames = ChannelNames(outputs);
    c.Rec.Name = c.Name.c_str();
    c.Rec.InputCount = inputs;
    c.Rec.OutputCount = outputs;
    c.Rec.InputNames = c.InputNames.c_str();
    c.Rec.OutputNames = c.OutputNames.c_str();
    c.Rec.Data = c.Inner.get();
    ops.action = ComponentAction;
    return &c.Rec;
}

TModuleRecord* TComponentInKind::Create(TModule& module, const TExternal&, void* panel, TModuleOps& ops) {
    TComponent& c = Make(panel, ops);
    c.OutputNames = ChannelNames(ComponentChannels);
    c.Rec.Name = "Component input";
    c.Rec.OutputCount = ComponentChannels;
    c.Rec.InputNames = "";
    c.Rec.OutputNames = c.OutputNames.c_str();
    c.Rec.Data = module.Desktop().InsideComponent() ? &module.Desktop() : nullptr;
    ops.action = [](TModuleRecord*, int32_t, int32_t, const char*, const char*, FwValue*) -> uint8_t { return 1; };
    return &c.Rec;
}

TModuleRecord* TComponentOutKind::Create(TModule& module, const TExternal&, void* panel, TModuleOps& ops) {
    TComponent& c = Make(panel, ops);
    c.InputNames = ChannelNames(ComponentChannels);
    c.Rec.Name = "Component output";
    c.Rec.InputCount = ComponentChannels;
    c.Rec.InputNames = c.InputNames.c_str();
    c.Rec.OutputNames = "";
    c.Rec.Data = module.Desktop().InsideComponent() ? &module.Desktop() : nullptr;
    ops.action = ComponentOutAction;
    return &c.Rec;
}

} // namespace fw
