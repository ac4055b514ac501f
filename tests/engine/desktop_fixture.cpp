/*
 * Builds module records by hand, so that a desktop can run modules whose pins and action a test
 * chooses. ProbeKind::Create takes the next queued shape and returns a record that sits inside a
 * Probe, and the callbacks it puts in ops get from the record back to that Probe. The suite shares
 * one catalog, while each test gets its own host, with both probe kinds set before the desktop is
 * made on it.
 */
#include "desktop_fixture.h"

namespace fwtest {
namespace {

struct Probe {
    TModuleRecord rec{};
    ProbeShape shape;
    ProbeKind* kind;
};

// Holds only for records that Create made; nothing checks the cast.
Probe& Of(TModuleRecord* rec) { return *reinterpret_cast<Probe*>(rec); }

uint8_t ProbeAction(TModuleRecord* rec, int32_t in, int32_t out, const char*, const char*, FwValue* values) {
    Probe& probe = Of(rec);
    // Without an action the result is 1, so the values go on unchanged.
    return probe.shape.action ? probe.shape.action(in, out, values) : 1;
}
void ProbeDestroy(TModuleRecord* rec) {
    Probe* probe = &Of(rec);
    // Logged before the delete, which frees the name with the probe.
    probe->kind->destroyed.push_back(probe->shape.name);
    delete probe;
}
void ProbeOpen(TModuleRecord*, const char*) {}
int32_t ProbeSave(TModuleRecord*, char*, int32_t) { return 0; }

} // namespace

TModuleRecord* ProbeKind::Create(fw::TModule&, const fw::TExternal&, void* panel, fw::TModuleOps& ops) {
    ProbeShape shape = next.empty() ? ProbeShape{} : next.front();
    if (!next.empty()) next.pop_front();
    ops.destroy = ProbeDestroy;
    ops.action = ProbeAction;
    ops.open = ProbeOpen;
    ops.save = ProbeSave;
    if (shape.nullRecord) return nullptr;
    auto* probe = new Probe{{}, shape, this};
    TModuleRecord& rec = probe->rec; // first member: the record's address is the probe's
    rec.Handle = panel;
    // Points into the probe's own copy, since the local shape dies on return.
    rec.Name = probe->shape.name.c_str();
    rec.Width = shape.width;
    rec.Height = shape.height;
    rec.InputsTop = shape.inputsTop;
    rec.TitleTop = shape.titleTop;
    rec.OutputsTop = shape.outputsTop;
    rec.InputCount = shape.inputs;
    rec.OutputCount = shape.outputs;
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
    host = std::make_unique<fw::TStandardHost>(settings, *catalog);
    host->SetKind(fw::ekComponentOut, &probes);
    luaProbes.feedsZeros = true;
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

// The shape is queued first because Create pops it while the module is being made. The flag picks
// queue and file together, so the shape reaches the kind that serves that file.
fw::TModule& DesktopTest::AddProbe(ProbeShape shape, bool lua) {
    (lua ? luaProbes : probes).next.push_back(std::move(shape));
    return desktop->AddModule(10, true, std::to_string(nextId++), lua ? "test_script.lua" : "out_compout.dll", 10);
}

} // namespace fwtest
