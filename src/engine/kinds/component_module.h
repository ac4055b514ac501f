#pragma once
// Components: a saved desktop reused as one module. The component module holds the inner
// desktop; the component input and output modules inside it are where values enter and leave.

#include "engine/module/module.h"

namespace fw {

// Pins of the three kinds: inputs from the inner component input's highest linked output,
// outputs from the inner component output's highest linked input; 32 on the two pseudo modules.
inline constexpr int ComponentChannels = 32;

class TComponentModuleKind final : public IModuleKind {
public:
    // Reads the component file into a desktop of its own; a file that is no desktop XML refuses
    // the module with the reader's message. On a desktop of its own, a component that would take
    // the desktop past the settings' MaxComponentModules, counted from the files, is refused
    // before any of it is built.
    TModuleRecord* Create(TModule& module, const TExternal& entry, void* panel, TModuleOps& ops) override;
    // The inner desktop runs a pass of its own, at the component's place in the order.
    bool BeginsPass(const TModule&) const override { return true; }
    void BeginPass(TModule& module, TPass& pass) const override;
    TDesktop* InnerDesktop(const TModule& module) const override;
};

class TComponentInKind final : public IModuleKind {
public:
    TModuleRecord* Create(TModule& module, const TExternal& entry, void* panel, TModuleOps& ops) override;
    // Inside a component the component's inputs feed it; on a desktop of its own it is a
    // source of zeros.
    bool BeginsPass(const TModule& module) const override;
    void BeginPass(TModule& module, TPass& pass) const override;
};

class TComponentOutKind final : public IModuleKind {
public:
    TModuleRecord* Create(TModule& module, const TExternal& entry, void* panel, TModuleOps& ops) override;
};

} // namespace fw
