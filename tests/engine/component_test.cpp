// Components: a saved desktop as one module, values into and out of it in the same pass.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop_fixture.h"
#include "engine/core/errors.h"
#include "engine/desktop/text_format.h"
#include "engine/desktop/xml_format.h"
#include "engine/kinds/component_module.h"
#include "../common/temp_folder.h"

using fw::TModule;

namespace {

// The test component (tests/fixtures/programdir/component/test_component.fwc): its component
// input sends output 1 through a pass-through to input 1 of its component output, and output 3
// straight to input 2.
class ComponentTest : public fwtest::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        host->SetKind(fw::ekComponentOut, &outputKind); // the fixture puts probes there
    }
    // What the sink got in the last pass, as "in=<n> avg=<level>".
    static std::vector<std::string> Arrivals(const fwtest::ExtensionLog& log) {
        std::vector<std::string> arrivals;
        for (const std::string& line : log.Lines())
            if (line.rfind("action ", 0) == 0)
                arrivals.push_back(line.substr(7, line.find(' ', 7) - 7) + " " + line.substr(line.find("avg=")));
        return arrivals;
    }
    fw::TComponentOutKind outputKind;
};

TEST_F(ComponentTest, PinsComeFromTheInnerLinksAndValuesPassInTheSamePass) {
    fwtest::ExtensionLog sink(ModulePath("out_testsink.dll"));
    TModule& source = Add("in_testsource.dll", "level=300");
    TModule& component = Add("test_component.fwc");
    TModule& out = Add("out_testsink.dll");
    EXPECT_EQ(component.Kind(), fw::ekComponent);
    EXPECT_EQ(component.Name(), "test_component.fwc");
    EXPECT_EQ(component.InputCount(), 3); // the highest linked output of the inner input
    EXPECT_EQ(component.OutputCount(), 2);
    EXPECT_EQ(component.Input(2).Hint(), "Channel 2 spectrum");
    for (int k = 1; k <= 3; ++k) Link(source, k, component, k);
    Link(component, 1, out, 1);
    Link(component, 2, out, 2);
    sink.Reset();
    desktop->Process();
    // Input 2 leads nowhere inside; input 3 (above the output count) still gets in, once.
    EXPECT_EQ(Arrivals(sink), (std::vector<std::string>{"in=1 avg=300", "in=2 avg=300"}));
}

TEST_F(ComponentTest, TheComponentFileIsReadAgainWhenTheDesktopIsOpened) {
    TModule& component = Add("test_component.fwc");
    TModule& out = Add("out_testsink.dll");
    Link(component, 2, out, 1);
    fwtest::TempFolder folder{"fw-component-"};
    const std::string file = folder / "show.fwd";
    fw::SaveToFile(*desktop, file);
    desktop = std::make_unique<fw::TDesktop>(*host, &port);
    fw::LoadFromFile(*desktop, file);
    ASSERT_EQ(desktop->Modules().size(), 2u);
    TModule& back = *desktop->Modules()[0];
    EXPECT_EQ(back.Kind(), fw::ekComponent);
    EXPECT_EQ(back.OutputCount(), 2);
    EXPECT_EQ(back.Output(2).TargetModule(), desktop->Modules()[1]);
    auto* inner = static_cast<fw::TDesktop*>(back.Rec()->Data);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Modules().size(), 3u);
    EXPECT_EQ(inner->OwnerModule(), &back);
}

TEST_F(ComponentTest, AComponentInputOnAnOrdinaryDesktopSendsZerosEveryPass) {
    fwtest::ExtensionLog sink(ModulePath("out_testsink.dll"));
    TModule& input = Add(fw::TCatalog::ComponentInFile);
    TModule& out = Add("out_testsink.dll");
    EXPECT_EQ(input.OutputCount(), fw::ComponentChannels);
    EXPECT_EQ(input.Rec()->Data, nullptr);
    Link(input, 5, out, 2);
    sink.Reset();
    desktop->Process();
    EXPECT_EQ(Arrivals(sink), std::vector<std::string>{"in=2 avg=0"});
}

} // namespace

namespace {

TEST_F(ComponentTest, AComponentThatHoldsItselfIsRefused) {
    // A program folder of its own, whose component holds a module of its own file.
    fwtest::TempFolder folder{"fw-component-self-"};
    std::filesystem::create_directory(folder / "component");
    std::ofstream(folder / "component/loop.fwc", std::ios::binary)
        << "<?xml version=\"1.0\"?>\r\n<flarewavedesktop version=\"1.0\">\r\n<modules>\r\n"
           "<module id=\"1\" top=\"0\" left=\"0\">\r\n<file>loop.fwc</file>\r\n</module>\r\n"
           "</modules>\r\n</flarewavedesktop>\r\n";
    fw::TCatalog own(folder.Path() + "/");
    own.Discover();
    fw::TStandardHost ownHost(settings, own);
    fw::TDesktop top(ownHost);
    const std::string error = fwtest::ErrorOf([&] { top.AddModule(0, true, "1", "loop.fwc", 0); });
    EXPECT_NE(error.find("cannot be placed inside itself"), std::string::npos) << error;
    EXPECT_TRUE(top.Modules().empty());
}

} // namespace

namespace {

// Component outputs that count how many were made, anywhere.
struct CountedOutputs : fw::IModuleKind {
    TModuleRecord* Create(fw::TModule& module, const fw::TExternal& entry, void* panel, fw::TModuleOps& ops) override {
        ++made;
        return real.Create(module, entry, panel, ops);
    }
    fw::TComponentOutKind real;
    int made = 0;
};

// A program folder of its own with the given component files, and a desktop over it.
class OwnComponents {
public:
    OwnComponents(fw::TFlarewaveSettings& settings, fw::IDesktopPort& port,
                  const std::vector<std::pair<std::string, std::string>>& files) {
        std::filesystem::create_directory(folder / "component");
        for (const auto& [name, bytes] : files)
            std::ofstream(folder / ("component/" + name), std::ios::binary) << bytes;
        catalog.Discover();
        host = std::make_unique<fw::TStandardHost>(settings, catalog);
        host->SetKind(fw::ekComponentOut, &outputs);
        desktop = std::make_unique<fw::TDesktop>(*host, &port);
    }
    // The message the module is refused with, or "" when it is placed.
    std::string Refusal(const std::string& file) {
        return fwtest::ErrorOf([&] { desktop->AddModule(0, true, desktop->NewModuleId(), file, 0); });
    }

    fwtest::TempFolder folder{"fw-component-own-"};
    fw::TCatalog catalog{folder.Path() + "/"};
    CountedOutputs outputs;
    std::unique_ptr<fw::TStandardHost> host;
    std::unique_ptr<fw::TDesktop> desktop;
};

// A component file holding count modules of the file inner, unlinked.
std::string Holding(const std::string& inner, int count) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<flarewavedesktop version=\"1.0\">\r\n<modules>\r\n";
    for (int i = 1; i <= count; ++i)
        xml += "<module id=\"" + std::to_string(i) + "\" top=\"0\" left=\"0\">\r\n<file>" + inner +
               "</file><fadetime />\r\n</module>\r\n";
    return xml + "</modules>\r\n</flarewavedesktop>\r\n";
}

TEST_F(ComponentTest, AFileThatIsNoDesktopXmlIsRefusedNamingIt) {
    const std::string layout = fw::XmlFileLayoutError;
    struct Case {
        const char* file;
        std::string bytes;
    } cases[] = {
        {"empty.fwc", ""},
        {"junk.fwc", std::string("\x7f" "ELF\x01\x00\xff\xfe junk", 13)},
        {"text.fwc", "Flarewave|1.0\r\n1\r\nout_compout.dll|0|0|1|1||\r\n0\r\n"},
        {"blank.xml", "  \r\n<!-- nothing but a comment -->\r\n"},
        {"broken.fwc", Holding("out_compout.dll", 2).substr(0, 150)},
        {"holds_junk.fwc", Holding("junk.fwc", 1)}, // refused for the file inside
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (const Case& c : cases) files.emplace_back(c.file, c.bytes);
    OwnComponents own(settings, port, files);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int made = port.panelsMade, destroyed = port.panelsDestroyed;
        const std::string named = c.file == std::string("holds_junk.fwc") ? "junk.fwc" : c.file;
        EXPECT_EQ(own.Refusal(c.file), "The component \"" + named + "\" is no desktop XML file. " + layout);
        EXPECT_TRUE(own.desktop->Modules().empty());
        EXPECT_EQ(port.panelsMade - made, port.panelsDestroyed - destroyed) << "a panel was left behind";
    }
    // Another document is no error: an empty component, as a desktop file of that root opens empty.
    OwnComponents other(settings, port, {{"other.fwc", "<?xml version=\"1.0\"?><flarewaveclipboard/>"}});
    EXPECT_EQ(other.Refusal("other.fwc"), "");
    ASSERT_EQ(other.desktop->Modules().size(), 1u);
    EXPECT_EQ(other.desktop->Modules()[0]->InputCount(), 0);
}

TEST_F(ComponentTest, ADesktopPastTheModuleLimitRefusesTheComponentBeforeBuildingIt) {
    // outer.fwc: 10 of middle.fwc, each 10 component outputs: 1 + 10 * 11 = 111 modules.
    OwnComponents own(settings, port,
                      {{"outer.fwc", Holding("middle.fwc", 10)}, {"middle.fwc", Holding("out_compout.dll", 10)}});
    settings.MaxComponentModules = 112;
    EXPECT_EQ(own.Refusal("outer.fwc"), "");
    EXPECT_EQ(own.outputs.made, 100);

    const std::string refused = "The component \"outer.fwc\" cannot be placed: with the modules inside it the "
                                "desktop would hold more than 112 modules (the setting \"MaxComponentModules\").";
    EXPECT_EQ(own.Refusal("outer.fwc"), refused);
    EXPECT_EQ(own.outputs.made, 100) << "nothing inside the refused component may be made";
    EXPECT_EQ(own.Refusal("middle.fwc"), "The component \"middle.fwc\" cannot be placed: with the modules inside "
                                         "it the desktop would hold more than 112 modules (the setting "
                                         "\"MaxComponentModules\").");
    EXPECT_EQ(own.Refusal("out_compout.dll"), ""); // plain modules are not limited, but count
    EXPECT_EQ(own.desktop->Modules().size(), 2u);

    // Deleting the component gives its modules back.
    own.desktop->DestroyModule(*own.desktop->Modules()[0]);
    EXPECT_EQ(own.Refusal("middle.fwc"), "");
    EXPECT_EQ(own.Refusal("middle.fwc"), ""); // 1 + 11 + 11 = 23
    settings.MaxComponentModules = 111;
    EXPECT_NE(own.Refusal("outer.fwc"), "");
    settings.MaxComponentModules = 23 + 111;
    EXPECT_EQ(own.Refusal("outer.fwc"), "");
}

TEST_F(ComponentTest, DeepNestsAndLoopsAreRefusedBeforeAnyInnerModuleIsBuilt) {
    // Five files, each holding 20 of the next: 20^5 = 3.2 million modules at the bottom, far
    // past the default limit, refused without building a single inner module.
    std::vector<std::pair<std::string, std::string>> files;
    for (int level = 1; level <= 5; ++level)
        files.emplace_back("nest" + std::to_string(level) + ".fwc",
                           Holding(level == 5 ? "out_compout.dll" : "nest" + std::to_string(level + 1) + ".fwc", 20));
    // And two files that hold each other.
    files.emplace_back("ping.fwc", Holding("pong.fwc", 1));
    files.emplace_back("pong.fwc", Holding("ping.fwc", 1));
    OwnComponents own(settings, port, files);
    ASSERT_EQ(settings.MaxComponentModules, 200000);
    EXPECT_NE(own.Refusal("nest1.fwc").find("more than 200000 modules"), std::string::npos);
    EXPECT_EQ(own.Refusal("ping.fwc"), "The component \"ping.fwc\" cannot be placed inside itself.");
    EXPECT_EQ(own.outputs.made, 0);
    EXPECT_TRUE(own.desktop->Modules().empty());
    // Three levels down fit: 1 + 20 + 400 + 8000.
    EXPECT_EQ(own.Refusal("nest3.fwc"), "");
    EXPECT_EQ(own.outputs.made, 8000);
}

} // namespace
