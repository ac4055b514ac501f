#include "desktop_fixture.h"

namespace fwtest {
namespace {

struct Probe {
    TModuleRecord rec{};
    ProbeSpec spec;
    ProbeKind* kind;
};

Probe& Of(TModuleRecord* rec) { return *reinterpret_cast<Probe*>(rec); }

uint8_t ProbeAction(TModuleRecord* rec, int32_t in, int32_t out, const char*, const char*, FwValue* values) {
    Probe& probe = Of(rec);
    return probe.spec.action ? probe.spec.action(in, out, values) : 1;
}
void ProbeDestroy(TModuleRecord* rec) {
    Probe* probe = &Of(rec);
    probe->kind->destroyed.push_back(probe->spec.name);
    delete probe;
}
void ProbeOpen(TModuleRecord*, const char*) {}
int32_t ProbeSave(TModuleRecord*, char*, int32_t) { return 0; }

} // namespace

TModuleRecord* ProbeKind::Create(fw::TModule&, const fw::TExternal&, void* panel, fw::TModuleOps& ops) {
    ProbeSpec spec = next.empty() ? ProbeSpec{} : next.front();
    if (!next.empty()) next.pop_front();
    ops.destroy = ProbeDestroy;
    ops.action = ProbeAction;
    ops.open = ProbeOpen;
    ops.save = ProbeSave;
    if (spec.nullRecord) return nullptr;
    auto* probe = new Probe{{}, spec, this};
    TModuleRecord& rec = probe->rec; // first member: the record's address is the probe's
    rec.Handle = panel;
    rec.Name = probe->spec.name.c_str();
    rec.Width = spec.width;
    rec.Height = spec.height;
    rec.InputsTop = spec.inputsTop;
    rec.TitleTop = spec.titleTop;
    rec.OutputsTop = spec.outputsTop;
    rec.InputCount = spec.inputs;
    rec.OutputCount = spec.outputs;
    return &rec;
}

fw::TCatalog* DesktopTest::catalog = nullptr;

void DesktopTest::SetUpTestSuite() {
    catalog = new fw::TCatalog(FW_TEST_PROGRAM_DIR "/");
    catalog->Discover();
}

void DesktopTest::TearDownTestSuite() {
    delete catalog;
    catalog = nullptr;
}

void DesktopTest::SetUp() {
    host = std::make_unique<fw::THostContext>(settings, *catalog);
    host->SetKind(fw::ekComponentOut, &probes);
    host->SetKind(fw::ekLua, &luaProbes);
    desktop = std::make_unique<fw::TDesktop>(*host, &port);
}

std::string DesktopTest::ModulePath(const std::string& file) {
    return std::string(FW_TEST_PROGRAM_DIR) + "/module/" + file;
}

fw::TModule& DesktopTest::Add(const std::string& file, const char* settingsText) {
    fw::TModule& m = desktop->AddModule(10, true, std::to_string(nextId++), file, 10);
    if (settingsText) m.Ops().open(m.Rec(), settingsText);
    return m;
}

fw::TModule& DesktopTest::AddProbe(ProbeSpec spec, bool lua) {
    (lua ? luaProbes : probes).next.push_back(std::move(spec));
    return desktop->AddModule(10, true, std::to_string(nextId++), lua ? "test_script.lua" : "out_compout.dll", 10);
}

} // namespace fwtest
