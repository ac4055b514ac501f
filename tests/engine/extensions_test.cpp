// The test extensions themselves: later tests read their call logs to see what the host did,
// so a fault here would show up as a fault of the host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "flarewave/dlop.h"
#include "flarewave/module.h"
#include "platform/dynlib.h"
#include "../common/extension_log.h"
#include "../common/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// FW_TEST_PROGRAM_DIR must come without a trailing separator. parent_path() drops just the last
// component, so "build/program" leads to "build/testext" beside it, while "build/program/" would
// lead to "build/program/testext" inside it.
const fs::path kProgramDir = FW_TEST_PROGRAM_DIR;
// Built beside the test program folder, outside it, so no catalog ever sees them.
const fs::path kDescModule = kProgramDir.parent_path() / "testext" / "fwtest_desc.dll";
const fs::path kForeignModule = kProgramDir.parent_path() / "foreign" / "x_y.dll";

using LogFn = int (*)(char*, int);
using ResetFn = void (*)();

// One loaded test extension with its call log, cleared on loading.
class Plugin {
public:
    // A library that will not open is reported as a test failure and leaves lib_ null. Symbol()
    // and Get() use lib_ without looking, so a test must assert Loaded() before it calls anything
    // else on the object.
    explicit Plugin(const fs::path& path) {
        std::string error;
        lib_ = fw::DynamicLibrary::Open(path.string(), &error);
        if (!lib_) {
            ADD_FAILURE() << path << ": " << error;
            return;
        }
        // Drops whatever the library has logged so far, so that a test can compare the whole log
        // and not just its tail. A library without this export makes the constructor throw, so
        // each test extension has to have it.
        Get<ResetFn>("fwtest_reset")();
    }
    bool Loaded() const { return lib_ != nullptr; }
    void* Symbol(const char* name) const { return lib_->Symbol(name); }
    // Looks the export up on each call and throws when it is missing, so that the test fails with
    // the export's name instead of calling a null pointer. Fn has to be the export's real
    // signature: nothing here compares the two.
    template <typename Fn> Fn Get(const char* name) const {
        Fn fn = lib_->Function<Fn>(name);
        if (!fn) throw std::runtime_error(std::string("no export ") + name);
        return fn;
    }
    std::vector<std::string> Log() const {
        Get<LogFn>("fwtest_log"); // throws without one
        return fwtest::ReadExtensionLog(*lib_);
    }
    void Reset() const { Get<ResetFn>("fwtest_reset")(); }

    // Describes the module as the catalog would: a fresh, unterminated host buffer.
    std::string Init() const {
        // The filler leaves no terminator to rely on: the text is cut by the returned length
        // alone. "ITest Source|Test" must come with 17; a module that returned 18 would show up
        // with one character too many at its end.
        std::vector<char> buffer(FW_BUFFER_SIZE, 'x');
        int32_t n = Get<FwInitFn>("init")(buffer.data(), FW_BUFFER_SIZE);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, FW_BUFFER_SIZE);
        return std::string(buffer.data(), static_cast<size_t>(n));
    }
    TModuleRecord* Create(void* panel) const { return Get<FwCreateFn>("create")(panel); }
    void Destroy(TModuleRecord* rec) const { Get<FwDestroyFn>("destroy")(rec); }
    void Open(TModuleRecord* rec, const char* settings) const { Get<FwOpenFn>("open")(rec, settings); }
    // The name selects the export, because "save" and "savescene" share one signature. The result
    // is cut by the returned length, as in Init(), so a module that counts its text wrongly fails
    // the comparison in the test.
    std::string Save(TModuleRecord* rec, const char* name = "save") const {
        std::vector<char> buffer(FW_BUFFER_SIZE, 'x');
        int32_t n = Get<FwSaveFn>(name)(rec, buffer.data(), FW_BUFFER_SIZE);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, FW_BUFFER_SIZE);
        return std::string(buffer.data(), static_cast<size_t>(n));
    }
    // The samples travel both ways in one buffer: a source overwrites it, a pass-through reads it
    // and leaves its result there. li and lo reach the module as given, and the modules write them
    // into their log line unchanged.
    uint8_t Action(TModuleRecord* rec, int input, int output, const char* li, const char* lo,
                   FwValue* values) const {
        return Get<FwActionFn>("action")(rec, input, output, li, lo, values);
    }

private:
    std::unique_ptr<fw::DynamicLibrary> lib_;
};

fs::path ModulePath(const char* file) { return kProgramDir / "module" / file; }

// A module is handed a bare pointer with no length, so a buffer for Action() must hold the full
// FW_VALUE_COUNT samples. The helpers here build it at that size.
std::vector<FwValue> Filled(FwValue level) { return std::vector<FwValue>(FW_VALUE_COUNT, level); }

// Half the samples at a, half at b.
std::vector<FwValue> Halves(FwValue a, FwValue b) {
    // With an even FW_VALUE_COUNT the mean is (a + b) / 2, so Halves(1, 2) gives 1.5, a case for
    // the rounding. Two different levels also show a module that touches just one part of the
    // buffer.
    std::vector<FwValue> values(FW_VALUE_COUNT, a);
    std::fill(values.begin() + FW_VALUE_COUNT / 2, values.end(), b);
    return values;
}

// Compares each sample exactly. The avg in the log is a rounded mean, which a few wrong samples
// could leave unchanged, so the log line alone would not prove that the whole buffer was written.
bool AllAt(const std::vector<FwValue>& values, FwValue level) {
    return std::all_of(values.begin(), values.end(), [&](FwValue v) { return v == level; });
}

// Points at no window or object. The tests compare it with rec->Handle, so it works as long as a
// module stores the handle and does not use it.
void* const kPanel = reinterpret_cast<void*>(uintptr_t{0x5150});

} // namespace

// Takes each module through init, create, destroy and finish without one action. The table holds
// what a module must say about itself, so a change to a test module's description, pins or exports
// needs its row changed too.
TEST(TestExtensions, EveryModuleDescribesItselfAndFillsItsRecord) {
    // Each pin name ends with "|", the last one too, so the number of bars equals the pin count:
    // "out a|out b|out c|" goes with 3 outputs, and a side without pins has an empty text, not a
    // null one.
    struct Case {
        const char* file;
        const char* description;
        int inputs, outputs;
        const char *inputNames, *outputNames;
        bool hasSettings, scenes, keyboard, hostCallbacks;
    };
    const Case cases[] = {
        {"in_testsource.dll", "ITest Source|Test", 0, 3, "", "out a|out b|out c|", false, false, false, false},
        {"p_testpass.dll", "PPass Through|Test", 1, 1, "in|", "out|", false, false, false, false},
        {"out_testsink.dll", "OSink|Test", 2, 0, "in 1|in 2|", "", false, false, false, false},
        {"in_testempty.dll", "", 0, 1, "", "out|", false, false, false, false},
        {"p_testscene.dll", "PScene|Test", 1, 1, "in|", "out|", false, true, false, false},
        {"p_testsettings.dll", "PSettings|Test", 1, 1, "in|", "out|", true, false, false, false},
        {"in_testkeys.dll", "IKeys|Test", 0, 0, "", "", false, false, true, false},
        {"in_testhost.dll", "IHost|Test", 0, 1, "", "out|", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Plugin plugin(ModulePath(c.file));
        ASSERT_TRUE(plugin.Loaded());
        EXPECT_EQ(plugin.Init(), c.description);

        TModuleRecord* rec = plugin.Create(kPanel);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->Handle, kPanel);
        // EXPECT_STRNE counts a null pointer as different from "", so the next check would pass
        // without a name. Null has to be ruled out first.
        ASSERT_NE(rec->Name, nullptr);
        EXPECT_STRNE(rec->Name, "");
        EXPECT_EQ(rec->HasSettings != 0, c.hasSettings);
        // These modules set no layout of their own and must say so with -1 in each field; a record
        // left zeroed would fail here. The foreign module further down gives a width and a height.
        for (int32_t layout : {rec->Width, rec->Height, rec->InputsTop, rec->TitleTop, rec->OutputsTop})
            EXPECT_EQ(layout, -1);
        EXPECT_EQ(rec->InputCount, c.inputs);
        EXPECT_EQ(rec->OutputCount, c.outputs);
        EXPECT_STREQ(rec->InputNames, c.inputNames);
        EXPECT_STREQ(rec->OutputNames, c.outputNames);
        // Null even for in_testhost.dll, because the host sets this one after create. The block
        // behind HostCallbacks is different: the module brings it, and the host fills it in.
        EXPECT_EQ(rec->LoadDesktop, nullptr);
        EXPECT_EQ(rec->HostCallbacks != nullptr, c.hostCallbacks);

        // Optional exports come exactly with the feature they serve.
        EXPECT_EQ(plugin.Symbol("show") != nullptr, c.hasSettings);
        EXPECT_EQ(plugin.Symbol("hide") != nullptr, c.hasSettings);
        EXPECT_EQ(plugin.Symbol("openscene") != nullptr, c.scenes);
        EXPECT_EQ(plugin.Symbol("savescene") != nullptr, c.scenes);
        EXPECT_EQ(plugin.Symbol("keyboard") != nullptr, c.keyboard);
        plugin.Destroy(rec);
        plugin.Get<FwFinishFn>("finish")();
        // The log is read after finish, so it has to outlive the module's own shutdown. Looking up
        // exports and reading the record leave no line, which is why four entries are the whole
        // log.
        EXPECT_EQ(plugin.Log(), (std::vector<std::string>{"init", "create", "destroy", "finish"}));
    }
}

// The library differs from a module by the missing init alone: the listed exports are there, show
// and hide included, and create works. A host that turns it down can therefore be doing so for no
// other reason. Plugin::Init() would throw on it.
TEST(TestExtensions, NoInitLibraryIsOtherwiseAModule) {
    Plugin plugin(ModulePath("in_testnoinit.dll"));
    ASSERT_TRUE(plugin.Loaded());
    EXPECT_EQ(plugin.Symbol("init"), nullptr);
    for (const char* name : {"create", "destroy", "action", "open", "save", "show", "hide", "finish"})
        EXPECT_NE(plugin.Symbol(name), nullptr) << name;
    TModuleRecord* rec = plugin.Create(kPanel);
    ASSERT_NE(rec, nullptr);
    plugin.Destroy(rec);
    EXPECT_EQ(plugin.Log(), (std::vector<std::string>{"create", "destroy"}));
}

TEST(TestExtensions, SourceSendsItsLevelOnEveryOutputAndSavesIt) {
    Plugin plugin(ModulePath("in_testsource.dll"));
    ASSERT_TRUE(plugin.Loaded());
    TModuleRecord* rec = plugin.Create(kPanel);
    ASSERT_NE(rec, nullptr);

    auto values = Filled(4000); // scratch: whatever is in it must be overwritten
    // Without any Open the level is 100. The return value 1 goes with values that are to be sent
    // on; the blocked pass-through and the sink below return 0.
    EXPECT_EQ(plugin.Action(rec, 0, 1, "", "", values.data()), 1);
    EXPECT_TRUE(AllAt(values, 100));
    EXPECT_EQ(plugin.Save(rec), "level=100");

    plugin.Open(rec, "level=5");
    for (int output = 1; output <= 3; output++) {
        // Refilled before each call. Otherwise the 5s left by the previous output would satisfy
        // the check even if the module wrote nothing for this one.
        values = Halves(1, 4000);
        EXPECT_EQ(plugin.Action(rec, 0, output, "", "|1||", values.data()), 1);
        EXPECT_TRUE(AllAt(values, 5)) << "output " << output;
    }
    EXPECT_EQ(plugin.Save(rec), "level=5");

    // The tag is put before each later log line as "a: ", and before the line of this very open,
    // so it is read before the call is logged. It tells apart several modules of one library,
    // which write into one log.
    plugin.Open(rec, "level=7,tag=a");
    EXPECT_EQ(plugin.Save(rec), "level=7,tag=a");
    plugin.Destroy(rec);

    EXPECT_EQ(plugin.Log(), (std::vector<std::string>{
        "create",
        "action in=0 out=1 li= lo= avg=100",
        "save",
        "open level=5",
        "action in=0 out=1 li= lo=|1|| avg=5",
        "action in=0 out=2 li= lo=|1|| avg=5",
        "action in=0 out=3 li= lo=|1|| avg=5",
        "save",
        "a: open level=7,tag=a",
        "a: save",
        "a: destroy",
    }));
}

TEST(TestExtensions, PassThroughKeepsValuesUnlessBlocked) {
    Plugin plugin(ModulePath("p_testpass.dll"));
    ASSERT_TRUE(plugin.Loaded());
    TModuleRecord* rec = plugin.Create(kPanel);
    ASSERT_NE(rec, nullptr);

    std::vector<FwValue> values(FW_VALUE_COUNT);
    // A ramp makes neighbouring samples differ, so values that are shifted or swapped are noticed.
    // It wraps after 1024 steps (1024 * 5 = 5120). One whole turn, 0 to 5115, has the mean 2557.5,
    // which the log rounds to the even 2558.
    for (size_t i = 0; i < values.size(); i++) values[i] = static_cast<FwValue>(i * 5 % 5120);
    const auto sent = values;
    EXPECT_EQ(plugin.Action(rec, 1, 1, "1|", "1|", values.data()), 1);
    EXPECT_EQ(values, sent);

    // block=1 changes the return value to 0, and block=0 brings back the 1, so the setting can be
    // switched on a living module without creating it again.
    plugin.Open(rec, "block=1");
    EXPECT_EQ(plugin.Action(rec, 1, 1, "1|", "", values.data()), 0);
    EXPECT_EQ(plugin.Save(rec), "block=1");
    plugin.Open(rec, "block=0");
    EXPECT_EQ(plugin.Action(rec, 1, 1, "1|", "", values.data()), 1);
    plugin.Destroy(rec);

    auto log = plugin.Log();
    ASSERT_GE(log.size(), 2u);
    // Entry 0 is "create", so the first action is entry 1. The length is asserted before, since
    // indexing past the end of a vector is undefined.
    EXPECT_EQ(log[1], "action in=1 out=1 li=1| lo=1| avg=2558");
}

TEST(TestExtensions, SinkLogsArrivalsWithTheHostsRoundedMean) {
    // Means of .5 go to the even neighbour, as on the host's pins.
    struct Case { FwValue low, high; int input; const char* line; };
    // The rows tell the roundings apart: the means 1.5, 2.5 and 5.5 must give 2, 2 and 6. Rounding
    // halves up would give 2, 3 and 6, cutting off would give 1, 2 and 5. The last row has no
    // fraction and must stay as it is.
    const Case cases[] = {
        {1, 2, 1, "action in=1 out=0 li=1|1| lo= avg=2"},
        {2, 3, 2, "action in=2 out=0 li=1|1| lo= avg=2"},
        {5, 6, 1, "action in=1 out=0 li=1|1| lo= avg=6"},
        {5119, 5119, 2, "action in=2 out=0 li=1|1| lo= avg=5119"},
    };
    Plugin plugin(ModulePath("out_testsink.dll"));
    ASSERT_TRUE(plugin.Loaded());
    TModuleRecord* rec = plugin.Create(kPanel);
    ASSERT_NE(rec, nullptr);
    std::vector<std::string> expected{"create"};
    for (const Case& c : cases) {
        auto values = Halves(c.low, c.high);
        // A sink has no output, so it is called with output 0 and an empty lo, and it returns 0
        // because nothing goes on from here.
        EXPECT_EQ(plugin.Action(rec, c.input, 0, "1|1|", "", values.data()), 0);
        expected.push_back(c.line);
    }
    plugin.Destroy(rec);
    expected.push_back("destroy");
    EXPECT_EQ(plugin.Log(), expected);
}

TEST(TestExtensions, SceneModuleStoresAndRecallsItsLevel) {
    Plugin plugin(ModulePath("p_testscene.dll"));
    ASSERT_TRUE(plugin.Loaded());
    TModuleRecord* rec = plugin.Create(kPanel);
    ASSERT_NE(rec, nullptr);
    auto openscene = plugin.Get<FwOpenSceneFn>("openscene");

    EXPECT_EQ(plugin.Save(rec, "savescene"), "level=100");
    // The level is read up to the "|", so 7 is what the action sends, while the text itself is
    // stored as it came. 500 and 0 are there to be found in the log, as "fade=500 0".
    openscene(rec, "level=7|rest", 500, 0);
    EXPECT_EQ(plugin.Save(rec, "savescene"), "level=7|rest"); // kept whole, "|" and all
    auto values = Filled(0);
    EXPECT_EQ(plugin.Action(rec, 1, 1, "1|", "1|", values.data()), 1);
    EXPECT_TRUE(AllAt(values, 7));

    // Open and openscene set the same stored text: after this call both savescene and save give
    // "level=3", and nothing of the scene's "|rest" stays behind.
    plugin.Open(rec, "level=3");
    EXPECT_EQ(plugin.Save(rec, "savescene"), "level=3");
    EXPECT_EQ(plugin.Save(rec), "level=3");
    plugin.Destroy(rec);

    EXPECT_EQ(plugin.Log(), (std::vector<std::string>{
        "create", "savescene", "openscene level=7|rest fade=500 0", "savescene",
        "action in=1 out=1 li=1| lo=1| avg=7", "open level=3", "savescene", "save", "destroy",
    }));
}

TEST(TestExtensions, SettingsAndKeysAreLoggedWithTheirArguments) {
    Plugin settings(ModulePath("p_testsettings.dll"));
    Plugin keys(ModulePath("in_testkeys.dll"));
    ASSERT_TRUE(settings.Loaded() && keys.Loaded());

    TModuleRecord* rec = settings.Create(kPanel);
    ASSERT_NE(rec, nullptr);
    // The window value is logged in decimal: 0x1234 becomes "show 4660". Like kPanel it points at
    // nothing.
    settings.Get<FwShowFn>("show")(rec, reinterpret_cast<void*>(uintptr_t{0x1234}));
    settings.Get<FwHideFn>("hide")(rec);
    settings.Destroy(rec);
    EXPECT_EQ(settings.Log(), (std::vector<std::string>{"create", "show 4660", "hide", "destroy"}));

    rec = keys.Create(kPanel);
    ASSERT_NE(rec, nullptr);
    auto keyboard = keys.Get<FwKeyboardFn>("keyboard");
    keyboard(rec, 65, 0x001E0001);
    // The log prints the argument as a signed number. 0x001E0001 is 1966081; with the two top bits
    // set it is 3223191553, which as int32_t becomes 3223191553 - 4294967296 = -1071775743.
    keyboard(rec, 65, static_cast<int32_t>(0xC01E0001u)); // release: bit 31 set
    keys.Destroy(rec);
    EXPECT_EQ(keys.Log(), (std::vector<std::string>{
        "create", "keyboard 65 1966081", "keyboard 65 -1071775743", "destroy"}));
}

namespace {

// The callbacks are plain function pointers without a context argument, so they can report only
// through a global. It keeps its contents between uses: clear it before each part that compares
// it.
std::vector<std::string> g_requests;

void FW_CALL RecordLoad(const char* file) { g_requests.push_back(std::string("load ") + file); }
void FW_CALL RecordNextScene() { g_requests.push_back("scene"); }
void FW_CALL RecordNextProgram() { g_requests.push_back("program"); }
void FW_CALL RecordFade(int32_t ms) { g_requests.push_back("fade " + std::to_string(ms)); }
// std::to_string turns the uint8_t into a number. Appended to the string directly, it would become
// a character with the code 0 or 1.
void FW_CALL RecordSelect(int32_t index, uint8_t absolute) {
    g_requests.push_back("select " + std::to_string(index) + " " + std::to_string(absolute));
}

} // namespace

TEST(TestExtensions, HostModuleMakesItsRequestsThroughTheCallbacks) {
    Plugin plugin(ModulePath("in_testhost.dll"));
    ASSERT_TRUE(plugin.Loaded());
    auto values = Filled(0);

    // A host that offers nothing: the module notices and calls nothing.
    TModuleRecord* bare = plugin.Create(kPanel);
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(bare->HostCallbacks, nullptr);
    EXPECT_EQ(bare->HostCallbacks->Filled, 0);
    ASSERT_NE(bare->HostCallbacks->SelectProgramSlot, nullptr);
    // SelectProgramSlot points to a place for a function pointer. The module provides the place,
    // which is why the outer pointer is set, and the host puts its function there, which is why
    // the inner one is still null.
    EXPECT_EQ(*bare->HostCallbacks->SelectProgramSlot, nullptr);
    plugin.Open(bare, "scene,select=1:1,load=/x.fwd");
    EXPECT_EQ(plugin.Action(bare, 0, 1, "", "", values.data()), 1);
    plugin.Destroy(bare);
    // Each request of the settings text leaves a "skip" line in its order, after the line of the
    // action itself. The action still returns 1 and sends the default level of 100, so missing
    // callbacks do not disturb the signal.
    EXPECT_EQ(plugin.Log(), (std::vector<std::string>{
        "create", "open scene,select=1:1,load=/x.fwd", "first filled=0 slot=0 load=0",
        "action in=0 out=1 li= lo= avg=100", "skip scene", "skip select=1:1", "skip load=/x.fwd",
        "destroy"}));

    // A host that fills everything, as the module host does right after create.
    plugin.Reset();
    g_requests.clear();
    TModuleRecord* rec = plugin.Create(kPanel);
    ASSERT_NE(rec, nullptr);
    THostCallbacks* cb = rec->HostCallbacks;
    // The callbacks can be set only after Create(), which makes the record, and must be there
    // before the first action, which notes what it finds and makes the requests. LoadDesktop sits
    // in the record itself, the others in the callback block.
    rec->LoadDesktop = RecordLoad;
    cb->NextScene = RecordNextScene;
    cb->NextProgram = RecordNextProgram;
    cb->SetFadeTime = RecordFade;
    *cb->SelectProgramSlot = RecordSelect;
    cb->Filled = 1;

    // load= takes the rest of the text, commas included.
    plugin.Open(rec, "scene,program,fade=500,select=-1:0,load=/show/a,b.fwd");
    // Without "once" the module repeats its whole list on each action, so two passes must give the
    // five requests twice, in the order of the settings text.
    for (int pass = 0; pass < 2; pass++) plugin.Action(rec, 0, 1, "", "", values.data());
    const std::vector<std::string> once{"scene", "program", "fade 500", "select -1 0",
                                        "load /show/a,b.fwd"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(g_requests, twice);

    g_requests.clear();
    // "once" limits the list to the first action after the open: three passes give one request. In
    // select=2:1 the number before the colon is the index, the one after it the absolute flag.
    plugin.Open(rec, "once,select=2:1");
    for (int pass = 0; pass < 3; pass++) plugin.Action(rec, 0, 1, "", "", values.data());
    EXPECT_EQ(g_requests, (std::vector<std::string>{"select 2 1"}));
    plugin.Destroy(rec);

    auto log = plugin.Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[2], "first filled=1 slot=1 load=1");
    // Five actions and two opens have gone over this record since the log was cleared, yet the
    // line about the callbacks stands there once: it belongs to the record's first action, not to
    // each open.
    EXPECT_EQ(std::count(log.begin(), log.end(), "first filled=1 slot=1 load=1"), 1);
}

TEST(TestExtensions, DlopLogsItsCallsInOrder) {
    Plugin plugin(kProgramDir / "dlop" / "testdlop.dll");
    ASSERT_TRUE(plugin.Loaded());
    // A file of this name beside the library sets the channel count, as the next test shows. One
    // left here would change the 4 expected below, so the test stops with the reason instead.
    ASSERT_FALSE(fs::exists(kProgramDir / "dlop" / "testdlop.dll.channels"));

    plugin.Get<DloInitFn>("DLO_init")();
    EXPECT_STREQ(plugin.Get<DloGetnameFn>("DLO_getname")(), "Test DLOP");
    const int32_t channels = plugin.Get<DloGetnchFn>("DLO_getnch")();
    EXPECT_EQ(channels, 4);
    auto datain = plugin.Get<DloDatainFn>("DLO_datain");
    // Channels count from 1 up to and including the number from DLO_getnch. The extra call for
    // channel 2 afterwards shows that a repeated channel is logged again, with its new value.
    for (int32_t channel = 1; channel <= channels; channel++) datain(channel, 0);
    datain(2, 255);
    plugin.Get<DloAboutFn>("DLO_about")();
    plugin.Get<DloDoneFn>("DLO_done")();

    EXPECT_EQ(plugin.Log(), (std::vector<std::string>{
        "init", "getname", "getnch", "datain 1 0", "datain 2 0", "datain 3 0", "datain 4 0",
        "datain 2 255", "about", "done"}));
}

TEST(TestExtensions, CopiesReadTheirOwnSidecars) {
    // Declared before the plugins, so it is destroyed after them: the copies are unloaded first.
    // Windows does not delete a library file that is still loaded.
    fwtest::TempFolder folder{"fw-ext-"};
    // Two copies of the DLOP, loaded at once, each with a channel count of its own.
    const fs::path dlop = kProgramDir / "dlop" / "testdlop.dll";
    // The sidecar's name is the copy's full file name with the suffix added, and it is written
    // before the copy is loaded. 260 does not fit into a byte, so a count squeezed into one would
    // come out as 4, the same as the default.
    folder.Write("wide.dll.channels", "260");
    Plugin wide(folder.Copy(dlop, "wide.dll"));
    Plugin plain(folder.Copy(dlop, "plain.dll"));
    ASSERT_TRUE(wide.Loaded() && plain.Loaded());
    EXPECT_EQ(wide.Get<DloGetnchFn>("DLO_getnch")(), 260);
    EXPECT_EQ(plain.Get<DloGetnchFn>("DLO_getnch")(), 4);
    EXPECT_EQ(wide.Log(), (std::vector<std::string>{"getnch"})); // one log per copy

    // The description module, likewise.
    struct Case { const char* name; const char* sidecar; const char* description; };
    const Case cases[] = {
        {"p_strobe.dll", "PStrobe|Effects", "PStrobe|Effects"},
        {"o_numbers.dll", "ONumbers", "ONumbers"},
        {"in_blank.dll", "", ""},
        {"in_none.dll", nullptr, ""},
    };
    // Keeps every copy loaded until the end. The descriptions are asked for after the last one is
    // in, so copies that shared their state would be caught giving each other's text.
    std::vector<std::unique_ptr<Plugin>> loaded;
    for (const Case& c : cases) {
        // An empty sidecar and a missing one are separate cases with the same result: init returns
        // no text.
        if (c.sidecar) folder.Write(std::string(c.name) + ".desc", c.sidecar);
        loaded.push_back(std::make_unique<Plugin>(folder.Copy(kDescModule, c.name)));
        ASSERT_TRUE(loaded.back()->Loaded()) << c.name;
    }
    for (size_t i = 0; i < loaded.size(); i++)
        EXPECT_EQ(loaded[i]->Init(), cases[i].description) << cases[i].name;

    // And it is a working pass-through.
    TModuleRecord* rec = loaded[0]->Create(kPanel);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->InputCount, 1);
    EXPECT_EQ(rec->OutputCount, 1);
    auto values = Halves(10, 20);
    EXPECT_EQ(loaded[0]->Action(rec, 1, 1, "1|", "1|", values.data()), 1);
    EXPECT_EQ(values, Halves(10, 20));
    loaded[0]->Destroy(rec);
}

TEST(TestExtensions, ForeignModuleAgreesWithThePublishedLayout) {
    Plugin plugin(kForeignModule);
    ASSERT_TRUE(plugin.Loaded());
    EXPECT_EQ(plugin.Init(), "OForeign Meter|Meters");

    // Its record is declared apart from ours: every field must land where ours reads it.
    TModuleRecord* rec = plugin.Create(kPanel);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Handle, kPanel);
    EXPECT_STREQ(rec->Name, "Foreign Meter");
    EXPECT_EQ(rec->HasSettings, 1);
    // Width and height differ from each other and from the -1 of the fields after them, so a
    // record with swapped or shifted fields cannot pass.
    EXPECT_EQ(rec->Width, 120);
    EXPECT_EQ(rec->Height, 48);
    EXPECT_EQ(rec->InputsTop, -1);
    EXPECT_EQ(rec->TitleTop, -1);
    EXPECT_EQ(rec->OutputsTop, -1);
    EXPECT_EQ(rec->InputCount, 1);
    EXPECT_EQ(rec->OutputCount, 0);
    EXPECT_STREQ(rec->InputNames, "level|");
    EXPECT_STREQ(rec->OutputNames, "");
    EXPECT_NE(rec->Data, nullptr);
    EXPECT_EQ(rec->LoadDesktop, nullptr);
    EXPECT_EQ(rec->HostCallbacks, nullptr);

    // The mean of 2.5 must be logged as 2, so the foreign module has to round halves to the even
    // neighbour like the sink above.
    auto values = Halves(2, 3);
    EXPECT_EQ(plugin.Action(rec, 1, 0, "1|", "", values.data()), 0);
    plugin.Open(rec, "peak=1");
    EXPECT_EQ(plugin.Save(rec), "peak=1");
    plugin.Get<FwShowFn>("show")(rec, reinterpret_cast<void*>(uintptr_t{77}));
    plugin.Get<FwHideFn>("hide")(rec);
    plugin.Destroy(rec);
    EXPECT_EQ(plugin.Log(), (std::vector<std::string>{
        "init", "create", "action in=1 out=0 li=1| lo= avg=2", "open peak=1", "save", "show 77",
        "hide", "destroy"}));
}
