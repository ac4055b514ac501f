// A save that dies half-way, killed or out of disk, leaves the show saved before it whole.

#include "desktop_fixture.h"
#include "../common/temp_folder.h"

#ifndef _WIN32
#include "../common/file_size_limit.h"

#include "engine/desktop/text_format.h"
#include "engine/desktop/xml_format.h"

using namespace fwtest;

namespace {

// Runs save in a child process that is killed once it has written 4 KiB to any file.
int SaveKilledHalfWay(const std::function<void()>& save) {
    return RunWithFileSizeLimit(true, [&] {
        save();
        return 0;
    });
}

TEST_F(DesktopTest, AKillDuringASaveLeavesThePreviousDesktopFile) {
    TempFolder folder("fw-kill-");
    Add("in_testsource.dll", "level=1");
    const std::string text = folder / "show.fwd", xml = folder / "show.xml";
    fw::SaveToFile(*desktop, text);
    fw::SaveToXmlFile(*desktop, xml, fw::DesktopXmlRoot);
    const std::string savedText = ReadText(text), savedXml = ReadText(xml);

    for (int i = 0; i < 200; ++i) Add("p_testpass.dll", "a setting long enough to fill the file quickly");
    for (auto& [path, save] : std::vector<std::pair<std::string, std::function<void()>>>{
             {text, [&] { fw::SaveToFile(*desktop, text); }},
             {xml, [&] { fw::SaveToXmlFile(*desktop, xml, fw::DesktopXmlRoot); }}}) {
        int status = SaveKilledHalfWay(save);
        ASSERT_TRUE(WIFSIGNALED(status)) << path << ": the save was not cut off";
        EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    }
    EXPECT_EQ(ReadText(text), savedText);
    EXPECT_EQ(ReadText(xml), savedXml);
    fw::SaveToFile(*desktop, text); // and a save that completes replaces it
    EXPECT_GT(ReadText(text).size(), savedText.size());
}

} // namespace
#endif
