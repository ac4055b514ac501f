// The settings views and displays in a details window's area (offscreen): what they show of
// the levels, and the settings their controls change.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "devices_fixture.h"

namespace fwdev_test {
namespace {

// Drives the modules' views the way a details window would: a module is shown inside a plain
// native widget, its controls are found by object name, and the results are read from the widgets
// and from SaveSettings. AddShown places a module and shows it, Deliver feeds a level to one of
// its inputs, and Shows waits for the display to catch up. One area serves the whole test and
// holds one view at a time, so showing a module first hides the one before. Widget pointers taken
// from a view must not be used once another module is shown.
class ViewTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        area = std::make_unique<QWidget>();
        area->resize(600, 600);
        // Asking for the id makes Qt create the native window, which the module's show call
        // receives as its parent.
        area->winId();
    }
    // Views are hidden before the base fixture's teardown, so no module is called through these
    // pointers after it. The area goes last, as it is the parent the views were shown in.
    void TearDown() override {
        for (fw::TModule* m : shown) m->Ops().hide(m->Rec());
        DeviceTest::TearDown();
        area.reset();
    }
    // Shows the module's view in the area, as the details window does: the window is taken
    // from the module it served before.
    QWidget* Show(fw::TModule& m) {
        for (fw::TModule* before : shown) before->Ops().hide(before->Rec());
        shown.clear();
        // Hiding has to take the old view out of the area at once; a leftover child could be
        // mistaken for the new view below.
        EXPECT_TRUE(area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
        m.Ops().show(m.Rec(), reinterpret_cast<void*>(area->winId()));
        shown.push_back(&m);
        // value(0) gives null for an empty list instead of failing, so a test can stop on its own
        // check of view.
        QWidget* child = area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).value(0);
        EXPECT_NE(child, nullptr);
        return child;
    }
    // A module placed with these settings, its view shown as view.
    fw::TModule& AddShown(const char* file, const char* settings = nullptr) {
        fw::TModule& m = Add(file, settings);
        view = Show(m);
        return m;
    }
    static void Deliver(fw::TModule& m, int input, FwValue level) {
        // Every value in the array gets the same level, so the result does not depend on which of
        // them the module reads.
        std::vector<FwValue> values(FW_VALUE_COUNT, level);
        EXPECT_EQ(m.Ops().action(m.Rec(), input, 0, "", "", values.data()), 0);
    }
    // The display refreshes on a timer of its own.
    template <typename T>
    static bool Shows(QWidget* view, const char* name, const QString& text) {
        // Up to 50 tries with 10 ms between them, so about half a second before giving up. qWait
        // runs the event loop, without which the display's timer would not fire.
        for (int i = 0; i < 50; ++i) {
            T* w = view->findChild<T*>(name);
            // Labels are compared by their text, other widgets by their accessible description.
            // Both branches compile for every T, hence the cast by way of QWidget.
            QString now = std::is_same_v<T, QLabel> ? static_cast<QLabel*>(static_cast<QWidget*>(w))->text()
                                                     : w->accessibleDescription();
            if (now == text) return true;
            QTest::qWait(10);
        }
        return false;
    }
    std::unique_ptr<QWidget> area;
    // Not owned. Show clears the list before adding, so it holds at most one module.
    std::vector<fw::TModule*> shown;
    QWidget* view = nullptr;
};

TEST_F(ViewTest, TheBigTextShowsTheLevelOnItsScaleAndItsCaptionIsSaved) {
    fw::TModule& text = AddShown("out_text.dll", "Dimmer,percent");
    ASSERT_NE(view, nullptr);
    Deliver(text, 1, 2560);
    EXPECT_TRUE(Shows<QLabel>(view, "labelLevel", "50 %"));
    auto* scale = view->findChild<QComboBox*>("comboScale");
    scale->setCurrentIndex(1); // DMX
    // No new level is delivered: the view must redraw the one it has, and 2560, shown as 50 %
    // before, reads 128 on this scale.
    EXPECT_TRUE(Shows<QLabel>(view, "labelLevel", "128"));
    auto* caption = view->findChild<QLineEdit*>("lineCaption");
    // With everything selected, the typed text replaces the old caption instead of adding to it.
    caption->selectAll();
    QTest::keyClicks(caption, "Front,wash|"); // a comma or a bar would split the stored text: refused
    EXPECT_EQ(text.SaveSettings(), "Frontwash,dmx");
    EXPECT_EQ(view->findChild<QLabel*>("labelShownCaption")->text(), "Frontwash");
    QApplication::clipboard()->setText(" of\r\nhouse"); // pasted lines become one
    // Moves the cursor to the end without selecting, so the paste is appended.
    caption->end(false);
    caption->paste();
    EXPECT_EQ(caption->text(), "Frontwash of house");
    EXPECT_EQ(text.SaveSettings(), "Frontwash of house,dmx");
}

TEST_F(ViewTest, TheBandsShowTheirInputsAndZoomIntoAHalf) {
    fw::TModule& bands = AddShown("out_bands.dll", "r");
    ASSERT_NE(view, nullptr);
    // Band 1 lies outside the half now shown. Its level must still be kept, as it appears when the
    // zoom changes below without another delivery.
    Deliver(bands, 1, 5119);
    Deliver(bands, 6, 2560);
    EXPECT_TRUE(Shows<QWidget>(view, "barsBands", "band 5: 0 %, band 6: 50 %, band 7: 0 %, band 8: 0 %"));
    view->findChild<QComboBox*>("comboZoom")->setCurrentIndex(1);
    EXPECT_TRUE(Shows<QWidget>(view, "barsBands", "band 1: 100 %, band 2: 0 %, band 3: 0 %, band 4: 0 %"));
    EXPECT_EQ(bands.SaveSettings(), "l");
    // The first entry shows all eight bands and is saved as empty text.
    view->findChild<QComboBox*>("comboZoom")->setCurrentIndex(0);
    EXPECT_TRUE(Shows<QWidget>(view, "barsBands",
                               "band 1: 100 %, band 2: 0 %, band 3: 0 %, band 4: 0 %, band 5: 0 %, band 6: 50 %, "
                               "band 7: 0 %, band 8: 0 %"));
    EXPECT_EQ(bands.SaveSettings(), "");
}

TEST_F(ViewTest, TheMeterBankShowsEveryInputOnItsScale) {
    fw::TModule& meters = AddShown("out_meters.dll", "scale=midi;peak=1");
    ASSERT_NE(view, nullptr);
    // Levels 600 to 4800 in steps of 600. The MIDI scale shows them divided by 40, so 600 reads 15
    // and 4800 reads 120; the 512 scale divides by 10, giving 60 and 480.
    for (int i = 1; i <= 8; ++i) Deliver(meters, i, static_cast<FwValue>(i * 600));
    EXPECT_TRUE(Shows<QWidget>(view, "barsMeters",
                               "meter 1: 15, meter 2: 30, meter 3: 45, meter 4: 60, meter 5: 75, meter 6: 90, "
                               "meter 7: 105, meter 8: 120"));
    view->findChild<QCheckBox*>("checkBoxPeaks")->setChecked(false);
    view->findChild<QComboBox*>("comboScale")->setCurrentIndex(3); // 0 - 512
    EXPECT_TRUE(Shows<QWidget>(view, "barsMeters",
                               "meter 1: 60, meter 2: 120, meter 3: 180, meter 4: 240, meter 5: 300, meter 6: 360, "
                               "meter 7: 420, meter 8: 480"));
    EXPECT_EQ(meters.SaveSettings(), "scale=512;peak=0");
}

TEST_F(ViewTest, TheInputsViewsChangeTheirSettings) {
    fw::TModule& osc = AddShown("in_osc.dll", "port=9555");
    ASSERT_NE(view, nullptr);
    auto* address = view->findChild<QLineEdit*>("lineAddress2");
    address->setText("/desk/fader2");
    // Setting the text from code does not emit editingFinished, so the test sends it as leaving
    // the field would. The spin box below needs the same.
    emit address->editingFinished();
    auto* high = view->findChild<QDoubleSpinBox*>("spinHigh");
    high->setValue(127);
    emit high->editingFinished();
    // rfind with position 0 can match only at the start, so this checks the beginning of the text
    // and leaves the other addresses out.
    EXPECT_EQ(osc.SaveSettings().rfind("port=9555;listen=all;allow=;low=0;high=127;1=/flarewave/1;2=/desk/fader2;3=", 0), 0u)
        << osc.SaveSettings();
    EXPECT_NE(view->findChild<QLabel*>("labelStatus")->text().indexOf("9555"), -1);

    EXPECT_EQ(view->findChild<QComboBox*>("comboListen")->currentData().toString(), "all"); // as it did before

    // From here view is the MIDI module's; the OSC view has been hidden.
    fw::TModule& midi = AddShown("in_midi.dll");
    view->findChild<QSpinBox*>("spinChannel")->setValue(5);
    view->findChild<QComboBox*>("comboKind3")->setCurrentIndex(2); // note
    view->findChild<QSpinBox*>("spinNumber3")->setValue(36);
    // Kind and number are separate controls for one part: together they turn cc3 into note36, and
    // the other outputs stay as they were.
    EXPECT_EQ(midi.SaveSettings(), "channel=5;source=;1=cc1;2=cc2;3=note36;4=cc4;5=cc5;6=cc6;7=cc7;8=cc8");

    fw::TModule& wave = AddShown("in_wavein.dll", ",4096");
    view->findChild<QSlider*>("sliderGain")->setValue(250);
    view->findChild<QSlider*>("sliderDecay")->setValue(800);
    // Gain and decay are the third and fourth fields; the 4096 from the placed settings must
    // survive both changes.
    EXPECT_EQ(wave.SaveSettings(), ",4096,250,800");
}

TEST_F(ViewTest, TheOscViewChoosesWhereToListenAndWhomToHearAndSaysWhoCanDriveTheOutputs) {
    fw::TModule& osc = AddShown("in_osc.dll", "port=9556;listen=local");
    ASSERT_NE(view, nullptr);
    auto* access = view->findChild<QLabel*>("labelAccess");
    auto* status = view->findChild<QLabel*>("labelStatus");
    auto* listen = view->findChild<QComboBox*>("comboListen");
    auto* allowed = view->findChild<QLineEdit*>("lineAllowed");
    EXPECT_EQ(access->text(), "Only programs on this computer can drive the outputs.");
    EXPECT_EQ(status->text(), "Listening on UDP port 9556, this computer only");

    listen->setCurrentIndex(listen->findData("all"));
    // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user.
    emit listen->activated(listen->currentIndex());
    // Compares the first 46 characters only, so the advice that follows may be reworded freely.
    EXPECT_EQ(access->text().left(46), "Anyone on the network can drive the outputs. L");
    EXPECT_EQ(status->text(), "Listening on UDP port 9556, all interfaces");
    EXPECT_NE(osc.SaveSettings().find(";listen=all;allow=;"), std::string::npos) << osc.SaveSettings();

    allowed->setText("127.0.0.2 10.0.0.9");
    emit allowed->editingFinished();
    EXPECT_EQ(access->text(), "Only the listed senders can drive the outputs.");
    // Senders may be typed with spaces between them; the field shows them with a comma and a
    // space, the saved text with a comma alone.
    EXPECT_EQ(allowed->text(), "127.0.0.2, 10.0.0.9");
    EXPECT_NE(osc.SaveSettings().find(";listen=all;allow=127.0.0.2,10.0.0.9;"), std::string::npos);
    allowed->setText("127.0.0.2, mixer"); // a name is no address: the list is taken back whole
    emit allowed->editingFinished();
    // Stricter than reading stored settings, where a name among the senders is dropped and the
    // valid addresses stay.
    EXPECT_EQ(allowed->text(), "127.0.0.2, 10.0.0.9");
    EXPECT_NE(osc.SaveSettings().find(";allow=127.0.0.2,10.0.0.9;"), std::string::npos);

    // An address of another computer, as a show moved here keeps it.
    AddShown("in_osc.dll", "port=9557;listen=192.0.2.1");
    EXPECT_EQ(view->findChild<QComboBox*>("comboListen")->currentText(), "192.0.2.1");
    EXPECT_EQ(view->findChild<QLabel*>("labelStatus")->text(),
              "192.0.2.1 is not an address of this computer: nothing is received");
}

} // namespace
} // namespace fwdev_test

int main(int argc, char** argv) {
    // Has to be set before QApplication is made, which picks its platform then. A platform already
    // chosen in the environment is left alone.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // app lives until the tests have returned, as widgets need a QApplication for as long as they
    // exist.
    return RUN_ALL_TESTS();
}
