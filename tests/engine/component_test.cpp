// Components: a saved desktop as one module, values into and out of it in the same pass.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "engine/app/errors.h"
#include "engine/desktop/text_format.h"
#include "engine/kinds/component_module.h"
#include "temp_folder.h"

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
    fw::THostContext ownHost(settings, own);
    fw::TDesktop top(ownHost);
    try {
        top.AddModule(0, true, "1", "loop.fwc", 0);
        ADD_FAILURE() << "a component inside itself was made";
    } catch (const fw::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("cannot be placed inside itself"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(top.Modules().empty());
}

} // namespace
