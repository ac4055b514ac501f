// The small dialogs: DLOP replacement and paste array.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "gui/kinds/formdlop.h"
#include "gui/ui/formpastearray.h"

namespace {

// Runs action once the dialog's own event loop is running.
void WhenShown(const std::function<void()>& action) { QTimer::singleShot(0, action); }

// Answers the two modal dialogs through their own buttons. Each answer is queued with WhenShown
// before the blocking call and runs inside the dialog's event loop. Both tests reuse one dialog
// object, so they also cover what carries over from one showing to the next.
TEST(FormDLOP, PicksTheSelectedDlopOrLeavesTheNameAlone) {
    TformDLOP dialog;
    std::string chosen = "out_plugout.dll";
    EXPECT_FALSE(dialog.Pick({}, chosen)); // nothing installed: no list is shown
    EXPECT_EQ(chosen, "out_plugout.dll");

    WhenShown([&] {
        EXPECT_EQ(dialog.List()->currentRow(), 0); // the first one is selected
        dialog.List()->setCurrentRow(1);
        dialog.findChild<QPushButton*>("buttonOK")->click();
    });
    // The name is passed by reference and is replaced when OK is clicked: row 1 is "b.dll".
    EXPECT_TRUE(dialog.Pick({"a.dll", "b.dll"}, chosen));
    EXPECT_EQ(chosen, "b.dll");

    chosen = "out_plugout.dll";
    WhenShown([&] { dialog.findChild<QPushButton*>("buttonCancel")->click(); });
    // Cancel returns false and keeps the old name, although "a.dll" was offered.
    EXPECT_FALSE(dialog.Pick({"a.dll"}, chosen));
    EXPECT_EQ(chosen, "out_plugout.dll");
    EXPECT_EQ(dialog.windowTitle(), "DLOP output");
}

TEST(FormPasteArray, KeepsItsValuesInRangeAndBetweenShowings) {
    TformPasteArray dialog;
    EXPECT_EQ(dialog.Count(), 8);
    EXPECT_EQ(dialog.Distance(), 0);
    // Values outside the range are pulled to its nearest end: 65 becomes 64 and -5 becomes 0.
    // Below, 0 becomes 1 and 1001 becomes 1000.
    dialog.CountBox()->setValue(65);
    dialog.DistanceBox()->setValue(-5);
    EXPECT_EQ(dialog.Count(), 64);
    EXPECT_EQ(dialog.Distance(), 0);
    dialog.CountBox()->setValue(0);
    dialog.DistanceBox()->setValue(1001);
    EXPECT_EQ(dialog.Count(), 1);
    EXPECT_EQ(dialog.Distance(), 1000);

    dialog.CountBox()->setValue(3);
    WhenShown([&] { dialog.findChild<QPushButton*>("buttonVertical")->click(); });
    // The result of exec tells which button was clicked, and so the direction of the array.
    EXPECT_EQ(dialog.exec(), TformPasteArray::Vertical);
    WhenShown([&] { dialog.findChild<QPushButton*>("buttonHorizontal")->click(); });
    EXPECT_EQ(dialog.exec(), TformPasteArray::Horizontal);
    // The count of 3 set before the first showing is still there after both, so closing the dialog
    // does not reset it to 8.
    EXPECT_EQ(dialog.Count(), 3);
}

} // namespace
