// Lua script modules: the header, the action's rules, the shared result, the pass around them
// and the state a script runs in.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <utility>

#include "manual_clock.h"
#include "desktop_fixture.h"
#include "engine/core/errors.h"
#include "engine/core/values.h"
#include "engine/core/time.h"
#include "engine/desktop/text_format.h"
#include "engine/desktop/xml_format.h"
#include "engine/kinds/lua_module.h"
#include "engine/kinds/lua_runtime.h"
#include "platform/clock.h"
#include "../common/recording_prompts.h"
#include "../common/temp_folder.h"

using namespace fw;
using fwtest::ProbeKind;
using fwtest::ProbeShape;

namespace {

using fwtest::ManualClock;
using fwtest::RecordingPrompts;

// Sets all FW_VALUE_COUNT values, so v must point to a buffer at least that long.
void Fill(FwValue* v, FwValue level) { std::fill(v, v + FW_VALUE_COUNT, level); }

std::string Header(int inputs, int outputs) {
    std::string text = "-- flarewave=1.0\n-- title=t\n-- caption=c\n";
    for (int i = 1; i <= inputs; ++i) text += "-- input" + std::to_string(i) + "=In " + std::to_string(i) + "\n";
    for (int i = 1; i <= outputs; ++i) text += "-- output" + std::to_string(i) + "=Out " + std::to_string(i) + "\n";
    return text + "\n";
}

// Runs real script files through a real catalog, host and desktop, with probes as neighbours. A
// test writes its scripts, calls Open, adds modules and links them, then either drives whole
// passes and reads arrived, or calls one module's action through Act.
class LuaModuleTest : public ::testing::Test {
protected:
    // The manual clock is installed before the frequency is queried. The lua folder has to exist
    // before the first Write, because an ofstream does not create missing folders and would fail
    // without a word.
    void SetUp() override {
        SetClockSource(&clock);
        QueryClockFrequency();
        std::filesystem::create_directory(folder / "lua");
    }
    // Takes things down in the reverse order of Open: the desktop was made over the host, and the
    // host over the catalog. The clock source is put back last, before the fixture's own clock is
    // destroyed.
    void TearDown() override {
        desktop.reset();
        host.reset();
        catalog.reset();
        SetClockSource(nullptr);
    }

    std::string ScriptPath(const std::string& name) const { return folder / ("lua/" + name); }
    // Binary mode keeps line ends and odd bytes as given. A second Write replaces the whole file,
    // and the temporary stream is closed at the end of the statement, so the next line of a test
    // already finds the full text on disk.
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(ScriptPath(name), std::ios::binary) << text;
    }
    // Catalogues the scripts written so far and makes an empty desktop over them.
    void Open() {
        catalog = std::make_unique<TCatalog>(folder.Path() + "/");
        catalog->Discover();
        host = std::make_unique<TStandardHost>(settings, *catalog);
        host->Prompts = &prompts;
        // Puts the probes in the place of the component-out kind, so adding
        // TCatalog::ComponentOutFile gives a test probe.
        host->SetKind(ekComponentOut, &probes);
        desktop = std::make_unique<TDesktop>(*host, &port);
    }
    // Gives each module an id of its own, counted through the whole test, also across desktops.
    TModule& Add(const std::string& file) { return desktop->AddModule(10, true, std::to_string(nextId++), file, 10); }
    // Writes the scripts, opens the folder and places a module of each, in their order.
    std::vector<TModule*> Place(const std::vector<std::pair<std::string, std::string>>& scripts) {
        // All files are written before Open catalogues them. Open also replaces the desktop, so
        // modules from an earlier Place are gone after a second one.
        for (const auto& [file, text] : scripts) Write(file, text);
        Open();
        std::vector<TModule*> placed;
        for (const auto& script : scripts) placed.push_back(&Add(script.first));
        return placed;
    }
    TModule& Place(const std::string& file, const std::string& text) { return *Place({{file, text}}).front(); }
    // Output 1 of each module into input 1 of the next.
    static void Chain(std::initializer_list<TModule*> modules) {
        // Chain({a, b, c}) links a to b and b to c. The list must hold at least one module, since
        // the loop compares the element after the first with the end.
        for (auto it = modules.begin(); it + 1 != modules.end(); ++it) (*it)->Output(1).Connect(it[1], 1);
    }
    // A source probe sending level, which a test may change between passes.
    TModule& Source(int outputs = 1) {
        // Reads levels when the action runs, not when the probe is made, so a test may set them
        // after placing it. Outputs count from 1 and levels from 0; with four levels, a source can
        // have up to four outputs.
        auto send = [this](int, int out, FwValue* v) {
            Fill(v, levels[static_cast<size_t>(out - 1)]);
            return uint8_t{1};
        };
        // The shape is queued right before Add, so the module added next takes it.
        probes.next.push_back({.inputs = 0, .outputs = outputs, .name = "src", .action = send});
        return Add(TCatalog::ComponentOutFile);
    }
    // A sink probe that notes "<sink> <level>" for each arrival.
    TModule& Sink(const std::string& name) {
        // The name is captured as a copy, because the action runs long after the argument, often a
        // temporary, is gone. Returning 0 says that nothing is sent on.
        auto note = [this, name](int, int, FwValue* v) {
            arrived.push_back(name + " " + std::to_string(v[0]));
            return uint8_t{0};
        };
        probes.next.push_back({.inputs = 1, .outputs = 0, .name = name, .action = note});
        return Add(TCatalog::ComponentOutFile);
    }
    // Moves the clock 10 ms and empties arrived before processing, so that afterwards arrived
    // holds what this one pass delivered and nothing older.
    void Pass() {
        clock.ms += 10;
        arrived.clear();
        desktop->Process();
    }
    // One action call outside a pass; the level that went out, or -1 when nothing did.
    static int Act(TModule& m, int input, int output, FwValue level = 0) {
        // Calls the module's action directly, with its present link strings, so links made by a
        // test count even though no pass runs. The level fills the whole array, but the answer is
        // read from the first value.
        ValueArray v;
        Fill(v.data(), level);
        uint8_t sent =
            m.Ops().action(m.Rec(), input, output, m.InputLinks().c_str(), m.OutputLinks().c_str(), v.data());
        // Results are clamped to 0 or more, so -1 cannot be mistaken for a level that was sent.
        return sent ? v[0] : -1;
    }

    ManualClock clock;
    fwtest::TempFolder folder{"fw-lua-"};
    TFlarewaveSettings settings{TFlarewaveSettings::NoRegistry{}};
    std::unique_ptr<TCatalog> catalog;
    std::unique_ptr<TStandardHost> host;
    ProbeKind probes;
    fwtest::FaultPort port;
    RecordingPrompts prompts;
    // Declared after the port, the prompts and the host, so it would also be destroyed before them
    // if it were not reset.
    std::unique_ptr<TDesktop> desktop;
    std::vector<FwValue> levels = std::vector<FwValue>(4, 0);
    std::vector<std::string> arrived;
    int nextId = 1;
};

// Each name is followed by a bar, which tells an empty list, "", from a list with one empty name,
// "|".
std::string Names(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& name : names) joined += name + "|";
    return joined;
}

TEST(LuaHeaderTest, ReadsPinsOrRefusesTheHeader) {
    const std::string tooNew = "Information: This LUA file is too new to be supported by this Flarewave version.\r\n"
                               "Please upgrade your Flarewave program.";
    // The second and third lines count by position, so "-- t" does for a title. The number after
    // "input" does not set the pin's place: input7 alone becomes the first input. A header that
    // ends before a fourth line is refused as corrupt (2).
    struct Case {
        const char* text;
        const char* inputs;
        const char* outputs;
        std::string message; // "caption: text", empty when accepted
    } cases[] = {
        {"-- flarewave=1.0\r\n-- title=a\r\n-- caption=b\r\n-- input7=Level\r\n-- output1=Out\r\nbridge = 1\r\n",
         "Level|", "Out|", ""},
        // "input" only after the "=", or no "=" at all, ends the inputs; an input after the outputs is no pin.
        {"-- flarewave=1.0\n-- title\n-- caption\n-- input1=A\n-- x=input\n-- output1=O\n", "A|", "", ""},
        {"-- flarewave=1.0\n-- t\n-- c\n-- input1=A\n-- output1=O\n-- input2=B\n", "A|", "O|", ""},
        {"-- flarewave=1.0\n-- t\n-- c\n-- input1 A\n-- output1=O\n", "", "", ""},
        // A header that runs to the end of the file reads no further.
        {"-- flarewave=1.0\n-- t\n-- c\n-- input1=A\n-- input2=B", "A|B|", "", ""},
        {"-- flarewave=1.1\n-- t\n-- c\n-- input1=A\n", "", "", tooNew},
        {"-- flarewave=1.0 \n-- t\n-- c\n-- input1=A\n", "", "", tooNew},
        {"", "", "", "Warning: This LUA file is corrupt (1)!."},
        {"-- flarewave=1.0\n-- title=x\n", "", "", "Warning: This LUA file is corrupt (2)!."},
        {"-- flarewave=1.0\n-- title=x\n-- caption=y\n", "", "", "Warning: This LUA file is corrupt (2)!."},
        // Case counts in the first line: the default header goes in front.
        {"-- Flarewave=2.0\nbridge = 1\n", "Value 1|Value 2|Value 3|Value 4|Value 5|Value 6|Value 7|Value 8|",
         "Processed value 1|Processed value 2|Processed value 3|Processed value 4|Processed value 5|"
         "Processed value 6|Processed value 7|Processed value 8|",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The version is compared exactly: one space after "1.0" is enough to make the file too
        // new.
        TLuaHeader header = ReadLuaHeader(c.text, "x.lua");
        EXPECT_EQ(Names(header.Inputs), c.inputs);
        EXPECT_EQ(Names(header.Outputs), c.outputs);
        // The caption is compared only when there is a message, so an accepted header passes
        // whatever its Caption holds.
        EXPECT_EQ(header.Message.empty() ? "" : header.Caption + ": " + header.Message, c.message);
    }
}

TEST(LuaHeaderTest, EachRowIsCutAtTheHostsLimitAndTheNextRowStillFollows) {
    // The rows of 70 and 80 pins show a cut only while FW_MAX_PINS is smaller than both. In the
    // last row two names take about 60000 bytes and a third would need 90000, more than the buffer
    // holds, so two of five inputs and two of three outputs remain.
    struct Case {
        int inputs, outputs;
        size_t nameLength;
        size_t keptInputs, keptOutputs;
    } cases[] = {
        {70, 2, 1, FW_MAX_PINS, 2},
        {3, 80, 1, 3, FW_MAX_PINS},
        // Names of 30000 characters: two fill the 65535-byte buffer of a row.
        {5, 3, 30000, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inputs) + " inputs, " + std::to_string(c.outputs) + " outputs");
        const std::string name(c.nameLength, 'n');
        std::string text = "-- flarewave=1.0\n-- t\n-- c\n";
        for (int i = 1; i <= c.inputs; ++i) text += "-- input" + std::to_string(i) + "=" + name + "\n";
        for (int i = 1; i <= c.outputs; ++i) text += "-- output" + std::to_string(i) + "=" + name + "\n";
        TLuaHeader header = ReadLuaHeader(text, "x.lua");
        EXPECT_EQ(header.Inputs.size(), c.keptInputs);
        EXPECT_EQ(header.Outputs.size(), c.keptOutputs);
        // Pins beyond the limit are dropped without a message; the file still counts as accepted.
        EXPECT_TRUE(header.Message.empty());
    }
}

TEST(LuaHeaderTest, AByteOrderMarkBeforeTheHeaderIsSkipped) {
    // With the three mark bytes left in place, the first line would not begin with "--
    // flarewave=". The names are compared without a carriage return, so the \r of each line must
    // be gone as well.
    TLuaHeader header = ReadLuaHeader("\xEF\xBB\xBF-- flarewave=1.0\r\n-- t\r\n-- c\r\n-- input1=A\r\n-- output1=B\r\n", "x.lua");
    EXPECT_EQ(Names(header.Inputs), "A|");
    EXPECT_EQ(Names(header.Outputs), "B|");
}

TEST_F(LuaModuleTest, ModuleIsNamedAfterItsFileAndARefusedHeaderGivesNoPins) {
    // Without a header the script gets the default one, with eight inputs and eight outputs.
    Write("plain.lua", "bridge = bridge\n");
    Write("new.lua", "-- flarewave=1.1\n-- t\n-- c\n-- input1=A\n-- output1=B\n");
    Open();
    TModule& plain = Add("plain.lua");
    EXPECT_EQ(plain.Name(), "plain.lua");
    EXPECT_EQ(plain.InputCount(), 8);
    EXPECT_EQ(plain.OutputCount(), 8);
    EXPECT_EQ(plain.Input(8).Hint(), "Value 8");
    EXPECT_EQ(plain.Output(1).Hint(), "Processed value 1");
    EXPECT_FALSE(plain.HasSettings());
    EXPECT_EQ(plain.SaveSettings(), "");
    EXPECT_TRUE(prompts.messages.empty());

    TModule& refused = Add("new.lua");
    EXPECT_EQ(refused.Name(), "new.lua");
    EXPECT_EQ(refused.InputCount() + refused.OutputCount(), 0);
    // An ASSERT, because the next line reads the first message and must not run on an empty list.
    ASSERT_EQ(prompts.messages.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this tests how the
    // message begins.
    EXPECT_EQ(prompts.messages[0].rfind("Information: This LUA file is too new", 0), 0u);
    // A refused module stays on the desktop and its action can still be called; it just sends
    // nothing.
    EXPECT_EQ(Act(refused, 0, 0), -1);
}

TEST_F(LuaModuleTest, ResultIsClampedAndTruncated) {
    // Sending cuts off the fraction after clamping to 0..5119: 3000 doubled is 6000 and goes out
    // as 5119, while 12.9 goes out as 12. A result that is not a number, from 0/0 or a string,
    // counts as 0.
    struct Case {
        const char* script;
        FwValue arriving;
        int sent;
        double cell; // the cell keeps the clamped value, not the truncated one
    } cases[] = {
        {"bridge = bridge * 2", 1000, 2000, 2000}, {"bridge = bridge * 2", 3000, 5119, 5119},
        {"bridge = 7000", 0, 5119, 5119},          {"bridge = -3", 0, 0, 0},
        {"bridge = 12.9", 0, 12, 12.9},            {"bridge = 0/0", 0, 0, 0},
        {"bridge = 'x'", 0, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        Write("r" + std::to_string(i) + ".lua", Header(1, 1) + cases[i].script);
    Open();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].script);
        // A value that no case expects, so the check of the cell below cannot pass on what an
        // earlier module left there.
        LuaResult() = 4444;
        TModule& m = Add("r" + std::to_string(i) + ".lua");
        EXPECT_EQ(Act(m, 1, 1, cases[i].arriving), cases[i].sent);
        EXPECT_EQ(LuaResult(), cases[i].cell);
    }
}

TEST_F(LuaModuleTest, ActionChoosesRunEmitConnectedAndChannel) {
    // Each run writes what it saw: connected, channel and bridge, as one number.
    std::vector<TModule*> placed =
        Place({{"see.lua", Header(2, 4) + "bridge = connected * 10000 + channel * 1000 + bridge"},
               {"wide.lua", Header(4, 2) + "seen = (seen or 0) * 10 + channel\nbridge = seen"}});
    TModule& see = *placed[0];
    TModule& wide = *placed[1];
    // Nothing linked: the "1|" count is 0, so only k = j runs.
    EXPECT_EQ(Act(see, 2, 2, 7), 5119);        // 1*10000 + 2000 + 7, clamped
    // With nothing linked, input 2 serves output 2 and no other.
    EXPECT_EQ(Act(see, 2, 3, 7), -1);
    TModule& src = Source(2);
    // From here on the links of see matter: Act hands them to the action, which uses them to find
    // the last linked input.
    src.Output(1).Connect(&see, 1);
    src.Output(2).Connect(&see, 2);
    // Both inputs linked: when input 2 arrives, outputs 3 and 4 are computed unconnected.
    EXPECT_EQ(Act(see, 2, 3, 7), 3000);
    EXPECT_EQ(Act(see, 2, 4, 7), 4000);
    // Input 1 leaves output 3 to the last linked input, so that it is computed once and not once
    // per input.
    EXPECT_EQ(Act(see, 1, 3, 7), -1);
    // Output 1 has a linked input of its own, so the arrival of input 2 does not compute it.
    EXPECT_EQ(Act(see, 2, 1, 7), -1);

    // Inputs above the output count run once, in the call for output 1, and send nothing.
    EXPECT_EQ(Act(wide, 3, 1, 5), -1);
    EXPECT_EQ(Act(wide, 3, 2, 5), -1);
    EXPECT_EQ(Act(wide, 4, 1, 5), -1);
    // The start-up run saw channel 0: the runs since then saw 3, then 4, then 1.
    EXPECT_EQ(Act(wide, 1, 1, 5), 341);
}

TEST_F(LuaModuleTest, SourceScriptComputesEveryOutput) {
    // Without inputs, connected and bridge are both 0, so output 1 gives 100 and output 2 gives
    // 200. A connected of 1 would add 1000 to each.
    TModule& ramp = Place("ramp.lua", Header(0, 2) + "bridge = connected * 1000 + channel * 100 + bridge");
    TModule& a = Sink("a");
    TModule& b = Sink("b");
    ramp.Output(1).Connect(&a, 1);
    ramp.Output(2).Connect(&b, 1);
    Pass();
    EXPECT_EQ(arrived, (std::vector<std::string>{"a 100", "b 200"}));
}

TEST_F(LuaModuleTest, ScriptsAndTheirLinksComeBackFromTheDesktopFiles) {
    std::vector<TModule*> placed =
        Place({{"ramp.lua", Header(0, 2) + "bridge = channel * 100"},
               {"half.lua", Header(1, 1) + "bridge = bridge / 2"}});
    TModule& ramp = *placed[0];
    TModule& half = *placed[1];
    ramp.Output(2).Connect(&half, 1);
    // Both forms are taken before the desktop is replaced, to be compared with what the reloaded
    // one writes.
    const std::string text = DesktopToText(*desktop);
    const std::string xml = BuildXml(*desktop, DesktopXmlRoot, false);
    const std::string textFile = folder / "show.fwd", xmlFile = folder / "show.xml";
    SaveToFile(*desktop, textFile);
    SaveToXmlFile(*desktop, xmlFile, DesktopXmlRoot);
    for (int form = 0; form < 2; ++form) {
        // Starts from an empty desktop over the same host. The old modules go with the old
        // desktop, so ramp and half must not be used from here on; the checks go through Modules()
        // instead.
        desktop = std::make_unique<TDesktop>(*host, &port);
        if (form == 0)
            LoadFromFile(*desktop, textFile);
        else
            LoadFromXmlFile(*desktop, xmlFile, DesktopXmlRoot);
        ASSERT_EQ(desktop->Modules().size(), 2u);
        TModule& back = *desktop->Modules()[1];
        EXPECT_EQ(back.Kind(), ekLua);
        EXPECT_EQ(back.InputCount(), 1);
        EXPECT_EQ(desktop->Modules()[0]->Output(2).TargetModule(), &back);
        // Comparing the whole written form covers everything that is saved, not just the pins and
        // the link checked above.
        EXPECT_EQ(form == 0 ? DesktopToText(*desktop) : BuildXml(*desktop, DesktopXmlRoot, false), form == 0 ? text : xml);
        // The script runs again after the reading: 200 halved.
        EXPECT_EQ(Act(back, 1, 1, 200), 100);
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(LuaModuleTest, UnlinkedInputsReachTheScriptWithZeros) {
    Write("feed.lua", Header(3, 3) + "bridge = bridge + channel");
    Open();
    TModule& src = Source();
    TModule& feed = Add("feed.lua");
    for (int j = 1; j <= 3; ++j) feed.Output(j).Connect(&Sink("o" + std::to_string(j)), 1);
    src.Output(1).Connect(&feed, 2);
    levels[0] = 500;
    Pass();
    std::multiset<std::string> got(arrived.begin(), arrived.end());
    // Outputs 1 and 3 have unlinked inputs and get 0 plus their channel; output 2 gets 500 + 2. A
    // multiset leaves the order of arrival open but still notices an output that is sent twice.
    EXPECT_EQ(got, (std::multiset<std::string>{"o1 1", "o2 502", "o3 3"}));
}

TEST_F(LuaModuleTest, DooutputRunsAfterTheScriptWhateverItDidToItOrItself) {
    // The first action runs a script twice, so "h = h or dooutput" keeps what the first run found
    // and a second run cannot put the script's own function there. With bridge 10 that function
    // sends 11, and with 5 it sends 15, even though the script fails afterwards.
    struct Case {
        const char* script;
        int sent;
    } cases[] = {
        // Without the host's function the module sends its own bridge, never another module's.
        {"dooutput = nil\nbridge = 99", 99},
        {"dooutput = 5\nbridge = 98", 98},
        {"dooutput = function(v) end\nbridge = 97", 97},
        // A script's own dooutput gets bridge, also when the script fails after setting it.
        {"h = h or dooutput\ndooutput = function(v) h(v + 1) end\nbridge = 10", 11},
        {"h = h or dooutput\ndooutput = function(v) h(v * 3) end\nbridge = 5\nundefined()", 15},
        {"bridge = 77\nundefined()\nbridge = 1", 77},
        {"bridge = 66\nconnected = nil\nundefined()", 66},
    };
    Write("seven.lua", Header(1, 1) + "bridge = 7");
    for (size_t i = 0; i < std::size(cases); ++i)
        Write("d" + std::to_string(i) + ".lua", Header(1, 1) + cases[i].script);
    Open();
    TModule& seven = Add("seven.lua");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].script);
        TModule& m = Add("d" + std::to_string(i) + ".lua");
        // Runs another module first, so that 7 is the latest shared result. A module that sent
        // whatever was left there, and not its own bridge, would give 7 below.
        ASSERT_EQ(Act(seven, 1, 1), 7);
        EXPECT_EQ(Act(m, 1, 1, 1000), cases[i].sent);
    }
}

TEST_F(LuaModuleTest, GlobalsSurviveAndTheFirstActionRunsTheScriptOnce) {
    TModule& m = Place("count.lua", Header(1, 2) + "count = (count or 0) + 1\nbridge = count * 10 + channel");
    EXPECT_EQ(Act(m, 1, 2), -1); // no run, but the start-up run of the script
    // The start-up run made count 1 and this run makes it 2: 2 * 10 + channel 1 = 21.
    EXPECT_EQ(Act(m, 1, 1), 21);
    EXPECT_EQ(Act(m, 1, 1), 31);
}

TEST_F(LuaModuleTest, EditOnDiskTakesEffectByTheNextPass) {
    Write("edit.lua", Header(1, 1) + "bridge = bridge + 1");
    Open();
    TModule& src = Source();
    TModule& m = Add("edit.lua");
    TModule& out = Sink("out");
    Chain({&src, &m, &out});
    levels[0] = 100;
    Pass();
    EXPECT_EQ(arrived, std::vector<std::string>{"out 101"});
    // The same size, within one tick of the file times: the stamp alone cannot tell.
    Write("edit.lua", Header(1, 1) + "bridge = bridge + 2");
    Pass();
    EXPECT_EQ(arrived, std::vector<std::string>{"out 102"});
    // An unfinished expression does not compile. Were the former text still running, 102 would
    // arrive, so the 100 shows that the broken file replaced it.
    Write("edit.lua", Header(1, 1) + "bridge = bridge +");
    Pass();
    EXPECT_EQ(arrived, std::vector<std::string>{"out 100"}) << "a broken script leaves bridge as it was set";
    std::filesystem::remove(ScriptPath("edit.lua"));
    Pass();
    EXPECT_EQ(arrived, std::vector<std::string>{"out 100"}) << "a deleted script passes values on";
    // The missing file does not end the watching: once it is back, the next pass runs it, 100 * 3
    // = 300.
    Write("edit.lua", Header(1, 1) + "bridge = bridge * 3");
    Pass();
    EXPECT_EQ(arrived, std::vector<std::string>{"out 300"});
}

TEST_F(LuaModuleTest, ModulesOfOneFileLookAtItOncePerPassAndAllTakeItsEdit) {
    Write("shared.lua", Header(1, 1) + "bridge = bridge + 1");
    Open();
    // The same size, so only the text tells; written between the file's two modules in a pass.
    const std::string edited = Header(1, 1) + "bridge = bridge + 2";
    bool edit = false;
    auto editor = [this, &edit, edited](int, int, FwValue*) {
        // The exchange clears the flag as it reads it, so the file is written in one pass only.
        // The editor leaves the values alone and returns 1, so they travel on to the second module
        // unchanged.
        if (std::exchange(edit, false)) Write("shared.lua", edited);
        return uint8_t{1};
    };
    TModule& src = Source();
    TModule& first = Add("shared.lua");
    probes.next.push_back({.inputs = 1, .outputs = 1, .name = "editor", .action = editor});
    TModule& middle = Add(TCatalog::ComponentOutFile);
    TModule& second = Add("shared.lua");
    Chain({&src, &first, &middle, &second, &Sink("out")});
    levels[0] = 100;
    Pass();
    EXPECT_EQ(arrived, std::vector<std::string>{"out 102"});
    edit = true;
    Pass();
    // Had the second module read the file anew, the sum would be 100 + 1 + 2 = 103.
    EXPECT_EQ(arrived, std::vector<std::string>{"out 102"}) << "one look a pass: both run the text the first saw";
    Pass();
    EXPECT_EQ(arrived, std::vector<std::string>{"out 104"}) << "both take the edit at the next pass";
    // Placed after the file was looked at: it runs what the others run, not nothing.
    EXPECT_EQ(Act(Add("shared.lua"), 1, 1, 100), 102);
    // Each module keeps a state of its own.
    Write("shared.lua", Header(1, 1) + "n = (n or 0) + 1\nbridge = n");
    Pass();
    // If the two modules shared one state, n would have been counted up by both and at least 2
    // would arrive.
    EXPECT_EQ(arrived, std::vector<std::string>{"out 1"});
}

// The search goes on one character after each hit, so overlapping matches count too: "aaa" holds
// "aa" twice.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(LuaModuleTest, AScriptPastItsTimeIsStoppedAndEveryOtherChainGoesOn) {
    // Different ways of not returning. The second script works for four runs before it hangs, and
    // the for loop would end but takes far too long. The function at the end calls itself as a
    // tail call, which does not grow the stack, so no stack overflow would end it.
    const char* const loops[] = {
        "while true do end",
        "n = (n or 0) + 1\nif n > 4 then while true do end end\nbridge = n",
        "repeat until false",
        "for i = 1, 1e15 do bridge = i end",
        "::again:: goto again",
        "local function f(x) return f(x + 1) end\nf(1)",
    };
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        // The old desktop has to go before Open, which replaces the host and the catalog it was
        // made over.
        desktop.reset();
        Write("loop.lua", Header(0, 1) + loop);
        Open();
        TModule& script = Add("loop.lua");
        TModule& src = Source();
        TModule& out = Sink("out");
        TModule& healthy = Sink("healthy");
        script.Output(1).Connect(&out, 1);
        // A chain with no link to the script. It must deliver its 9 exactly once in each pass,
        // also in the one where the script is cut off.
        src.Output(1).Connect(&healthy, 1);
        levels[0] = 9;
        testing::internal::CaptureStderr();
        int passes = 0;
        // The script that works at first needs several passes before it hangs, so the loop runs
        // until the stop, with ten passes as the limit.
        for (; passes < 10 && !script.Stopped(); ++passes) {
            Pass();
            EXPECT_EQ(std::count(arrived.begin(), arrived.end(), "healthy 9"), 1);
        }
        // Google Test allows one capture of stderr at a time, so this one has to end before the
        // next script starts its own.
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(script.Stopped());
        const std::string message = "The Lua script \"loop.lua\" was stopped: one call took more than 2 ms. "
                                    "It runs again when its file changes, or by Run Module Again.";
        EXPECT_EQ(port.faults, std::vector<std::string>{"loop.lua: " + message});
        EXPECT_EQ(Occurrences(err, message), 1u);
        // Stopped for good: nothing more of it, nothing more told.
        Pass();
        Pass();
        EXPECT_EQ(arrived, std::vector<std::string>{"healthy 9"});
        EXPECT_EQ(port.faults.size(), 1u);
        // The port belongs to the fixture and outlives each desktop, so the faults are cleared by
        // hand for the next script.
        port.faults.clear();
    }
}

TEST_F(LuaModuleTest, AStoppedScriptRunsAgainWhenItsFileChangesOrWhenTheUserAsks) {
    TModule& script = Place("loop.lua", Header(0, 1) + "while true do end");
    script.Output(1).Connect(&Sink("out"), 1);
    testing::internal::CaptureStderr();
    Pass();
    ASSERT_TRUE(script.Stopped());
    Write("loop.lua", Header(0, 1) + "bridge = 7");
    Pass();
    EXPECT_EQ(arrived, std::vector<std::string>{"out 7"});
    EXPECT_FALSE(script.Faulted());
    // Globals stay while the script runs; run again, it starts over in a fresh state.
    Write("loop.lua", Header(0, 1) + "kept = (kept or 0) + 1\nif kept > 2 then while true do end end\nbridge = kept");
    Pass();
    Pass();
    EXPECT_EQ(arrived, std::vector<std::string>{"out 2"});
    Pass();
    EXPECT_TRUE(script.Stopped());
    EXPECT_TRUE(arrived.empty());
    // A state that had survived would hold kept at 3 or more and hang at once. The fresh one
    // counts 1 in the start-up run and 2 in the pass.
    script.RunAgain();
    Pass();
    EXPECT_EQ(arrived, std::vector<std::string>{"out 2"}) << "the start-up run and one more";
    testing::internal::GetCapturedStderr();
    // One fault for each of the two stops; neither the edits nor running again add one.
    EXPECT_EQ(port.faults.size(), 2u);
}

TEST_F(LuaModuleTest, AStateThatGrowsPastItsMemoryCapIsStopped) {
    // Set before Open, which makes the host from these settings.
    settings.ScriptMemoryCap = 1;
    // The table is global and gains 4000 numbers a run, so it grows from pass to pass. The string
    // in the next script doubles within one call and reaches 1 MB after 20 doublings.
    Write("table.lua", Header(0, 1) + "t = t or {}\nfor i = 1, 4000 do t[#t + 1] = i end\nbridge = #t / 4000");
    Write("string.lua", Header(0, 1) + "local s = 'x'\nwhile true do s = s .. s end");
    Open();
    for (const char* file : {"table.lua", "string.lua"}) {
        SCOPED_TRACE(file);
        TModule& script = Add(file);
        testing::internal::CaptureStderr();
        // A hundred passes would store 400000 numbers, about 3 MB at LuaJIT's eight bytes a value,
        // so the cap is reached well before the loop ends.
        for (int passes = 0; passes < 100 && !script.Stopped(); ++passes) Pass();
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(script.Stopped());
        // The last entry is checked, because the fault of the first script is still in the list
        // when the second one stops.
        EXPECT_EQ(port.faults.back(), std::string(file) + ": The Lua script \"" + file +
                                          "\" was stopped: its state grew past 1 MB. It runs again when its file "
                                          "changes, or by Run Module Again.");
    }
}

TEST_F(LuaModuleTest, ByteCodeIsRefusedWhereverItStands) {
    // An escape byte followed by LJ is how a LuaJIT byte code file begins. The files below have it
    // at the very start, after a byte order mark and after a "#!" line, so looking at the first
    // byte alone would miss two of them.
    const std::string code = "\x1bLJ\x02\x0a\x00bridge = 1";
    Write("b0.lua", code);
    Write("b1.lua", "\xEF\xBB\xBF" + code);
    Write("b2.lua", "#!/usr/bin/luajit\n" + code);
    Write("later.lua", Header(1, 1) + "bridge = bridge + 1");
    Open();
    for (const char* file : {"b0.lua", "b1.lua", "b2.lua"}) {
        SCOPED_TRACE(file);
        // Cleared for each file, since the comparison below expects exactly one message.
        prompts.messages.clear();
        TModule& m = Add(file);
        EXPECT_EQ(m.InputCount() + m.OutputCount(), 0);
        EXPECT_EQ(prompts.messages, std::vector<std::string>{"Warning: The LUA file \"" + std::string(file) +
                                                             "\" is byte code, which is not run: only Lua source text is."});
    }
    // Byte code written over a script that runs: it is not compiled, and the values pass.
    TModule& src = Source();
    TModule& later = Add("later.lua");
    Chain({&src, &later, &Sink("out")});
    levels[0] = 40;
    Pass();
    EXPECT_EQ(arrived, std::vector<std::string>{"out 41"});
    testing::internal::CaptureStderr();
    // The module keeps its pins, as it is already placed. The refusal now arrives as a fault of
    // the script and not as a prompt, and 40 passes through without the 1 added before.
    Write("later.lua", code);
    Pass();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(arrived, std::vector<std::string>{"out 40"});
    EXPECT_EQ(port.faults, std::vector<std::string>{"later.lua: The Lua script \"later.lua\" failed: later.lua is byte "
                                                    "code, which is not run: only Lua source text is"});
}

TEST_F(LuaModuleTest, AByteOrderMarkedScriptKeepsItsHeaderAndRuns) {
    TModule& m = Place("bom.lua", "\xEF\xBB\xBF" + Header(1, 1) + "bridge = bridge + 1");
    // One pin shows that the header was found behind the mark; the default header would have given
    // eight.
    EXPECT_EQ(m.InputCount(), 1);
    EXPECT_EQ(m.Input(1).Hint(), "In 1");
    EXPECT_EQ(Act(m, 1, 1, 100), 101);
}

TEST_F(LuaModuleTest, AScriptDatedInTheFutureIsNotReadAgainAtEveryPass) {
    Write("future.lua", Header(1, 1) + "bridge = 1");
    // An hour ahead, the stamp looks recent at every pass. A check that rereads recently changed
    // files would then read this one each time.
    const auto ahead = std::filesystem::file_time_type::clock::now() + std::chrono::hours(1);
    std::filesystem::last_write_time(ScriptPath("future.lua"), ahead);
    Open();
    TModule& m = Add("future.lua");
    TModule& src = Source();
    Chain({&src, &m, &Sink("out")});
    Pass();
    EXPECT_EQ(arrived, std::vector<std::string>{"out 1"});
    // Another text with the same stamp: only a read at every pass would see it.
    {
        // Opening for both reading and writing keeps the content, so just the last character
        // changes, from 1 to 2, and the size stays the same.
        std::fstream file(ScriptPath("future.lua"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(-1, std::ios::end);
        file << '2';
    }
    // The write moved the stamp, so it is set back; now neither size nor time shows the change.
    std::filesystem::last_write_time(ScriptPath("future.lua"), ahead);
    Pass();
    Pass();
    EXPECT_EQ(arrived, std::vector<std::string>{"out 1"});
}

TEST_F(LuaModuleTest, AScriptErrorIsToldOnceWithItsFileAndLineAndItsEffectStays) {
    Write("err.lua", Header(1, 1) + "bridge = 5\nbridge = nothing + 1\n");
    Write("syntax.lua", Header(1, 1) + "bridge = = 1\n");
    Open();
    TModule& src = Source();
    TModule& err = Add("err.lua");
    TModule& syntax = Add("syntax.lua");
    Chain({&src, &err, &syntax, &Sink("out")});
    levels[0] = 100;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) Pass();
    const std::string out = testing::internal::GetCapturedStderr();
    // The runtime's own words: the script's file, the line (the header's six lines come first).
    const std::string runtime = "The Lua script \"err.lua\" failed: err.lua:8: attempt to perform arithmetic on "
                                "global 'nothing' (a nil value)";
    const std::string compile = "The Lua script \"syntax.lua\" failed: syntax.lua:7: unexpected symbol near '='";
    // Five passes meet the same error each time, yet each message is printed once.
    EXPECT_EQ(Occurrences(out, runtime), 1u) << out;
    EXPECT_EQ(Occurrences(out, compile), 1u) << out;
    EXPECT_EQ(port.faults, (std::vector<std::string>{"err.lua: " + runtime, "syntax.lua: " + compile}));
    // Up to the error the script had its effect; the one that does not compile passes it on.
    EXPECT_EQ(arrived, std::vector<std::string>{"out 5"});
    // Unlike a script that takes too long, one that fails goes on being run, and the hint counts
    // each failure.
    EXPECT_FALSE(err.Stopped());
    EXPECT_EQ(err.FaultHint(), runtime + " (6 times)"); // the start-up run and five passes
}

TEST_F(LuaModuleTest, ScriptSeesTheLanguageAndItsFourGlobalsOnly) {
    // Reading an unset global gives nil without an error, so the script can ask for each name. A 2
    // would mean that some library can be seen, and a 1 that one of the host's globals is missing
    // or wrong.
    Write("peek.lua", Header(1, 1) +
                          "bridge = 1\n"
                          "if print or io or os or require or jit or string or table or math or debug or package or\n"
                          "   load or loadstring or dofile or loadfile or pcall or getfenv or setmetatable or _G or\n"
                          "   ffi or bit or coroutine then bridge = 2 end\n"
                          "if bridge == 1 and dooutput and connected == 1 and channel == 1 then bridge = 3000 end\n");
    Open();
    TModule& m = Add("peek.lua");
    EXPECT_EQ(Act(m, 1, 1), 3000);
}

TEST_F(LuaModuleTest, ModuleIsRefusedWhenTheRuntimeMakesNoState) {
    Write("any.lua", Header(1, 1));
    Open();
    // The maker is set for the whole program, not for this desktop, so it has to be put back below
    // or later tests would get no state either.
    SetLuaStateMaker([](TLuaGuard*) -> lua_State* { return nullptr; });
    try {
        Add("any.lua");
        // Reports the failure without leaving the test, so the maker is still put back.
        ADD_FAILURE() << "placed without a state";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "The Lua script \"any.lua\" cannot be placed: the Lua runtime could not make a state for it.");
    }
    SetLuaStateMaker(nullptr);
    EXPECT_TRUE(desktop->Modules().empty());
    // The refusal came after or before a panel was made; either way none may be left over.
    EXPECT_EQ(port.panelsMade, port.panelsDestroyed);
    EXPECT_TRUE(prompts.messages.empty());
}

// The compiler's own switch, from the library that no script can reach.
bool CompilerOn(lua_State* L) {
    // The registry still lists the loaded libraries, though they are not among the globals. Each
    // lookup pushes one value: the table, the jit library and its status function.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, "jit");
    lua_getfield(L, -1, "status");
    EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
    bool on = lua_toboolean(L, -1);
    // The call replaced the function with one result, or with an error message if it failed, so in
    // both cases three values are to be removed.
    lua_pop(L, 3);
    return on;
}

TEST(LuaRuntimeTest, StateHoldsOnlyRegisteredGlobalsWithTheCompilerOnUntilItsCallsAreTimed) {
    lua_State* L = NewLuaState();
    ASSERT_NE(L, nullptr);
    RegisterLuaFunction(L, "f", [](lua_State*) { return 0; });
    std::vector<std::string> globals;
    lua_pushnil(L);
    // lua_next leaves the key below the value. Popping just the value keeps the key on the stack
    // for the next step.
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        globals.push_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    EXPECT_EQ(globals, std::vector<std::string>{"f"});
    EXPECT_TRUE(CompilerOn(L));
    EXPECT_FALSE(TLuaGuard::Timed(L));
    // Timing works through a hook, which LuaJIT does not call from compiled code, so the compiler
    // goes off at the same time.
    TLuaGuard::TimeCalls(L);
    EXPECT_FALSE(CompilerOn(L)) << "a compiled loop would never meet the hook";
    EXPECT_TRUE(TLuaGuard::Timed(L));
    EXPECT_TRUE(LuaDoString(L, "x = 1"));
    EXPECT_FALSE(LuaDoString(L, "x = "));
    EXPECT_FALSE(LuaDoFile(L, "/nonexistent/none.lua"));
    // This covers the successful call, the syntax error and the file that does not exist.
    EXPECT_EQ(lua_gettop(L), 0); // failures leave nothing on the stack
    CloseLuaState(L);
}

} // namespace

namespace {

// The scripts that ship, each on a level that shows what it does.
TEST_F(LuaModuleTest, ShippedScriptsDoWhatTheySay) {
    // 4000 doubled is clamped to 5119, invert gives 5119 - 119 = 5000, and the two threshold rows
    // stand on either side of its switching point at 2560.
    struct Case {
        const char* file;
        int input;
        FwValue arriving;
        int sent;
    } cases[] = {
        {"double.lua", 1, 1000, 2000}, {"double.lua", 1, 4000, 5119},   {"invert.lua", 1, 119, 5000},
        {"threshold.lua", 1, 2559, 0}, {"threshold.lua", 1, 2560, 5119}, {"mix_max.lua", 1, 300, 300},
    };
    const std::filesystem::path shipped = std::filesystem::path(FW_TEST_SOURCE_DIR) / ".." / "extensions" / "lua";
    // Copied before Open, so that the catalog finds them. copy_file throws if the target exists,
    // which a fresh folder rules out.
    for (const auto& file : std::filesystem::directory_iterator(shipped))
        if (file.path().extension() == ".lua")
            std::filesystem::copy_file(file.path(), ScriptPath(file.path().filename().string()));
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TModule& m = Add(c.file);
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_EQ(Act(m, c.input, 1, c.arriving), c.sent);
    }
    // Mix keeps the level of input 2, which only runs the script, for output 1.
    TModule& mix = Add("mix_max.lua");
    EXPECT_EQ(Act(mix, 2, 1, 4000), -1);
    // The larger of the kept 4000 and the arriving 300.
    EXPECT_EQ(Act(mix, 1, 1, 300), 4000);
    // Ramp is a source: each pass moves it on.
    TModule& ramp = Add("ramp.lua");
    EXPECT_EQ(Act(ramp, 0, 1), 16);
    // 5119 - 16: output 2 runs against output 1. Asking for it does not move the ramp, as the next
    // call for output 1 gives 32 and not 48.
    EXPECT_EQ(Act(ramp, 0, 2), 5103);
    EXPECT_EQ(Act(ramp, 0, 1), 32);
}

} // namespace
