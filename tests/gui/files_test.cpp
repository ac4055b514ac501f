// The File and Edit commands of the main window, after their dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include <memory>

#include "window_fixture.h"
#include "../common/temp_folder.h"

#include "engine/core/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"
#include "gui/app/formflarewave.h"
#include "gui/desktop/desktopview.h"

namespace {

using fw::TModule;

// Runs the File and Edit commands by calling the window's handlers and file methods directly,
// without their dialogs. Modules are added straight to the engine, copied, pasted and dropped on
// the canvas, or saved and read back. The checks then compare the engine's module list, the
// selection and the window title. Saved files go to a temporary folder that belongs to the
// fixture, so each test has its own.
class FilesGuiTest : public WindowTest {
protected:
    std::string File(const char* name) const { return folder / name; }

    fwtest::TempFolder folder{"fw-files-gui-"};
};

TEST_F(FilesGuiTest, APastedGroupFollowsTheMouseAndLandsWhereItIsDropped) {
    // The first argument is the top and the last the left: the source is at (20, 20) and the sink
    // at (60, 120) as x, y.
    TModule& source = Engine().AddModule(20, true, "1", "in_testsource.dll", 20);
    TModule& sink = Engine().AddModule(120, true, "2", "out_testsink.dll", 60);
    source.Output(1).Connect(&sink, 1);
    Engine().SelectAll(true);
    window->miCopyClick();
    window->miPasteClick();
    ASSERT_EQ(Engine().Modules().size(), 4u);
    // The originals keep places 0 and 1 in the list. The order of the two copies is not relied on,
    // so they are told apart by file name.
    TModule& pastedSource = *Engine().Modules()[Engine().Modules()[2]->FileName() == "in_testsource.dll" ? 2 : 3];
    TModule& pastedSink = *Engine().Modules()[Engine().Modules()[2]->FileName() == "in_testsource.dll" ? 3 : 2];
    EXPECT_FALSE(pastedSource.IsVisible());
    // The copies have replaced the originals as the selection, and that selection is what the drag
    // moves.
    EXPECT_EQ(Engine().Selection().size(), 2u);
    EXPECT_TRUE(window->Desktop()->Dragging());
    // A release alone drops the group, since a paste starts the drag without a pressed button.
    QTest::mouseRelease(window->Desktop()->Canvas(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_TRUE(pastedSource.IsVisible());
    EXPECT_TRUE(pastedSink.IsVisible());
    // The first selected module lands at the drop point, the group keeps its shape.
    TModule& dragged = *Engine().Selection().front();
    EXPECT_EQ(QPoint(dragged.Left, dragged.Top), QPoint(300, 200));
    // The sink was 60 - 20 = 40 to the right of the source and 120 - 20 = 100 below it; the copies
    // must keep that distance.
    EXPECT_EQ(QPoint(pastedSink.Left - pastedSource.Left, pastedSink.Top - pastedSource.Top), QPoint(40, 100));
    EXPECT_EQ(pastedSource.Output(1).TargetModule(), &pastedSink);         // linked to each other
    EXPECT_NE(pastedSource.Id(), source.Id());
}

TEST_F(FilesGuiTest, ASecondPasteDropsTheFirstGroupAndEscRemovesWhatStillFollows) {
    Engine().AddModule(20, true, "1", "in_testsource.dll", 20).SetSelected(true);
    window->miCopyClick();
    window->miPasteClick();
    TModule& first = *Engine().Modules().back();
    // The first copy still follows the mouse here, so this paste has to settle it before the new
    // one takes over.
    window->miPasteClick();
    ASSERT_EQ(Engine().Modules().size(), 3u);
    EXPECT_TRUE(first.IsVisible()); // dropped, not left invisible on the desktop
    EXPECT_FALSE(Engine().Modules().back()->IsVisible());
    EXPECT_TRUE(window->Desktop()->Placing());
    QTest::keyClick(window->Desktop()->Canvas(), Qt::Key_Escape);
    EXPECT_FALSE(window->Desktop()->Dragging());
    ASSERT_EQ(Engine().Modules().size(), 2u);
    // Esc takes away only the second copy: the original and the first copy remain.
    EXPECT_EQ(Engine().Modules().back(), &first);
}

TEST_F(FilesGuiTest, NothingIsPastedWhileLocked) {
    Engine().AddModule(20, true, "1", "in_testsource.dll", 20).SetSelected(true);
    window->miCopyClick();
    // Locked after the copy, so that the clipboard is filled and the lock is the only reason for
    // the paste to do nothing.
    settings->Lock = true;
    window->miPasteClick();
    EXPECT_EQ(Engine().Modules().size(), 1u);
}

TEST_F(FilesGuiTest, SavingNamesTheWindowAndOpeningBringsTheDesktopBack) {
    TModule& m = Engine().AddModule(40, true, "7", "p_testpass.dll", 30);
    m.Rename("Through");
    window->SaveDesktop(File("show.fwd"));
    EXPECT_EQ(window->windowTitle(), "Flarewave - show.fwd");
    // Saving a desktop also writes companion files next to it, with the same base name and other
    // extensions.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(File("show.fwp"))));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(File("show.000"))));
    // Empties the desktop and the title first, so that what is found after opening must have come
    // from the file.
    window->NewDesktop();
    EXPECT_EQ(window->windowTitle(), "Flarewave");
    EXPECT_TRUE(Engine().Modules().empty());
    window->OpenDesktop(File("show.fwd"));
    ASSERT_EQ(Engine().Modules().size(), 1u);
    TModule& back = *Engine().Modules().front();
    EXPECT_EQ(back.GetTitle(), "Through");
    // Left 30 and top 40, matching the last and first arguments of AddModule above.
    EXPECT_EQ(QPoint(back.Left, back.Top), QPoint(30, 40));
    EXPECT_EQ(back.Id(), "7");
    EXPECT_TRUE(window->Desktop()->PanelOf(back) != nullptr);

    window->SaveDesktopXml(File("show.xml"));
    window->OpenDesktopXml(File("show.xml"));
    EXPECT_EQ(window->windowTitle(), "Flarewave"); // an XML desktop has no current file
    ASSERT_EQ(Engine().Modules().size(), 1u);
    // Opening has rebuilt the desktop, so the module is fetched again; the reference taken before
    // must not be used.
    EXPECT_EQ(Engine().Modules().front()->GetTitle(), "Through");
}

} // namespace
