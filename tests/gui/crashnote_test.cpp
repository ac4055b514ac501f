// The question a start asks after a crash: what the note says, and the answer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "engine/module/watchdog.h"
#include "gui/app/crashnote.h"

namespace {

// Answers the crash question from inside OfferCrashNote's own modal loop, once with Yes and once
// with No, and checks the wording and the returned bool: true for Yes, meaning the module is left
// out.
TEST(CrashNote, TheQuestionNamesTheModuleItsCallAndTheShowAndTheAnswerIsReturned) {
    fw::TCrashNote note;
    note.ModuleId = "4711";
    note.FileName = "in_fader.dll";
    note.Component = "rig.fwc";
    note.Call = "action";
    note.Show = "/shows/stage.fwd";
    note.Signal = 11;
    for (auto [button, leftOut] : {std::pair{QMessageBox::Yes, true}, {QMessageBox::No, false}}) {
        QString text;
        // Queued before the call below, which blocks until the box is answered. The zero timer
        // fires once the box's event loop runs.
        QTimer::singleShot(0, [&, button = button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), "crashNoteQuestion");
            text = box->text();
            box->button(button)->click();
        });
        EXPECT_EQ(OfferCrashNote(nullptr, note), leftOut);
        // The note holds the path "/shows/stage.fwd", but the question shows just "stage.fwd".
        EXPECT_EQ(text, "Flarewave ended on a crash (signal 11) while the module \"in_fader.dll\" inside the "
                        "component \"rig.fwc\" of \"stage.fwd\" was in its action call.\r\nOpen the show without "
                        "that module (id 4711)?");
    }
}

} // namespace
