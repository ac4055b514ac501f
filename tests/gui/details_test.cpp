// Module details windows: which window a module's settings go to, and when a module's view is
// taken down again.

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>

#include "window_fixture.h"

#include "engine/desktop/desktop.h"
#include "engine/module/module.h"
#include "gui/ui/formdetails.h"
#include "platform/dynlib.h"

namespace {

using fw::TModule;

// Checks which details window shows a module's settings by reading the log that the settings
// modules keep of their own calls. SetUp opens their library and empties the log, Add creates a
// module with a tag that starts its log lines, and Calls returns the show and hide lines and
// empties the log again. A test therefore calls Calls once to drop what the preparation logged,
// and the next result covers just the step under test. The order in the returned text matters: an
// old view has to be hidden before a new one is shown.
class DetailsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        library = fw::DynamicLibrary::Open(FW_TEST_PROGRAM_DIR "/module/p_testsettings.dll");
        ASSERT_NE(library, nullptr);
        // The log lives in the library and may outlast a test, so each one starts by clearing it.
        library->Function<void (*)()>("fwtest_reset")();
    }
    TModule& Add(const char* tag) {
        TModule& m = Engine().AddModule(20, true, Engine().NewModuleId(), "p_testsettings.dll", 20);
        // The tag makes modules of the same kind distinguishable in the log: "tag=a" leads to
        // lines such as "a: show".
        m.OpenSettings(std::string("tag=") + tag);
        return m;
    }
    // What the settings modules logged since the last call, show handles left out.
    std::string Calls() {
        auto log = library->Function<int (*)(char*, int)>("fwtest_log");
        // The first call, without a buffer, asks for the length. The buffer gets one character
        // more and is then cut to what the second call returns.
        std::string text(static_cast<size_t>(log(nullptr, 0)) + 1, '\0');
        text.resize(static_cast<size_t>(log(text.data(), static_cast<int>(text.size()))));
        library->Function<void (*)()>("fwtest_reset")();
        std::string calls;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            std::string line = text.substr(start, end - start);
            // A last line without a line break has no end position, so start jumps to the end of
            // the text and the loop stops.
            start = end == std::string::npos ? text.size() : end + 1;
            // Cuts right after the six characters of ": show", because the handle behind it
            // differs from run to run. "a: show 1234" becomes "a: show".
            if (line.find(": show") != std::string::npos) line = line.substr(0, line.find(": show") + 6);
            // Other calls in the log are dropped, so the tests do not depend on them.
            if (line.find(": show") != std::string::npos || line.find(": hide") != std::string::npos)
                calls += line + ";";
        }
        return calls;
    }
    const std::vector<TformDetails*>& Windows() const { return window->SettingsWindows(); }

    // Held for the whole test, so that the functions looked up in it stay callable.
    std::unique_ptr<fw::DynamicLibrary> library;
};

TEST_F(DetailsTest, ASecondClickReusesTheWindowWithHideThenShow) {
    TModule& a = Add("a");
    window->SettingsClicked(a);
    ASSERT_EQ(Windows().size(), 1u);
    TformDetails* first = Windows()[0];
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Details - " + QString::fromStdString(a.GetTitle()));
    EXPECT_EQ(Calls(), "a: show;");
    window->SettingsClicked(a);
    // The window is the same object as before, yet the module still sees its view taken down and
    // put up again.
    EXPECT_EQ(Windows(), std::vector<TformDetails*>{first});
    EXPECT_EQ(Calls(), "a: hide;a: show;");
}

TEST_F(DetailsTest, APinnedWindowKeepsItsModuleAndTheNextModuleGetsAnotherWindow) {
    TModule& a = Add("a");
    TModule& b = Add("b");
    TModule& c = Add("c");
    window->SettingsClicked(a);
    // Pinning ties this window to a, so the click on b has to open a second one.
    Windows()[0]->speedButtonPinClick();
    EXPECT_TRUE(Windows()[0]->Pinned());
    window->SettingsClicked(b);
    ASSERT_EQ(Windows().size(), 2u);
    EXPECT_EQ(Windows()[1]->Module(), &b);
    Calls();
    window->SettingsClicked(c); // the unpinned window changes hands
    ASSERT_EQ(Windows().size(), 2u);
    EXPECT_EQ(Windows()[0]->Module(), &a);
    EXPECT_EQ(Windows()[1]->Module(), &c);
    // The window that b gives up goes to c, and b is told to hide before c is told to show. The
    // pinned a gets no call.
    EXPECT_EQ(Calls(), "b: hide;c: show;");
    c.Rename("Third");
    window->SettingsClicked(c); // the caption names the module by its title
    EXPECT_EQ(Windows()[1]->windowTitle(), "Details - Third");
}

TEST_F(DetailsTest, DeletingOrClosingTakesTheViewDown) {
    TModule& a = Add("a");
    TModule& b = Add("b");
    window->SettingsClicked(a);
    Windows()[0]->speedButtonPinClick();
    window->SettingsClicked(b);
    Calls();
    window->DeleteModule(a); // its window goes with it, before the module's destroy
    // The list closes up after the removal, so b's window moves from index 1 to 0.
    ASSERT_EQ(Windows().size(), 1u);
    EXPECT_EQ(Windows()[0]->Module(), &b);
    EXPECT_EQ(Calls(), "a: hide;");
    // The window must leave the list during close itself, as no events are processed before the
    // next check.
    Windows()[0]->close();
    EXPECT_TRUE(Windows().empty());
    EXPECT_EQ(Calls(), "b: hide;");
    window->SettingsClicked(b); // a closed window is not reused
    ASSERT_EQ(Windows().size(), 1u);
    EXPECT_EQ(Calls(), "b: show;");
}

TEST_F(DetailsTest, TheModuleGetsTheNativeHandleOfTheClientArea) {
    TModule& a = Add("a");
    window->SettingsClicked(a);
    // Reads the raw log, because Calls would cut off the handle that this test is about.
    auto log = library->Function<int (*)(char*, int)>("fwtest_log");
    std::string text(4096, '\0');
    text.resize(static_cast<size_t>(log(text.data(), 4096)));
    QWidget* area = Windows()[0]->ClientArea();
    // The log holds the handle as a decimal number, so the window id is written the same way for
    // the search.
    EXPECT_NE(text.find("a: show " + std::to_string(static_cast<unsigned long long>(area->winId()))), std::string::npos)
        << text;
    EXPECT_EQ(QWidget::find(area->winId()), area); // what a Qt plug-in does with it
}

} // namespace
