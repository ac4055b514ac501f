// Keys for the modules: virtual-key codes and key data, and the filter that forwards each key once.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gui/app/keys.h"

namespace {

constexpr Qt::KeyboardModifiers None = Qt::NoModifier, Shift = Qt::ShiftModifier, Keypad = Qt::KeypadModifier;
// Repeat shares bit 30 with Up, so bit 31 alone tells a repeated press from a release: 0x40000000
// against 0xC0000000.
constexpr uint32_t Ext = 1u << 24, Repeat = 1u << 30, Up = 3u << 30; // a release sets bits 30 and 31

// Key data with a repeat count of 1 in the low bits and the scan code from bit 16 up. The shift
// binds before the or: Scan(0x1E) is 0x001E0001.
uint32_t Scan(uint32_t scanCode) { return 1 | scanCode << 16; }

// One key event as Qt reports it, followed by the Windows virtual-key code and the key data
// expected from its translation.
struct KeyCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    uint32_t xKeyCode; // 0: no native code, as offscreen and in QTest
    bool release;
    bool autoRepeat;
    // 0 when the key has no code here, as for Key_VolumeUp; its key data is still 1.
    uint32_t virtualKey;
    uint32_t keyData;
};

// Uses EXPECT only, so a wrong row does not stop the rows after it. The trace names the row, since
// the failing line is the same for the whole table.
void CheckKeys(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "Qt key 0x" << std::hex << c.key << " modifiers 0x" << c.modifiers.toInt()
                                        << " X key code " << std::dec << c.xKeyCode << (c.release ? " release" : ""));
        // The X key code goes in as the native scan code. Native virtual key and native modifiers
        // stay 0, so a translation can rest only on the Qt key, the modifiers and that code.
        QKeyEvent event(c.release ? QEvent::KeyRelease : QEvent::KeyPress, c.key, c.modifiers, c.xKeyCode, 0, 0,
                        QString(), c.autoRepeat);
        // The direction is passed beside the event, so both must come from c.release to agree.
        TModuleKey translated = TranslateKey(event, c.release);
        EXPECT_EQ(translated.key, c.virtualKey);
        // Key data is signed, and a release sets bit 31, which makes it negative. The cast lets it
        // be compared with the unsigned constants of the table.
        EXPECT_EQ(static_cast<uint32_t>(translated.keyData), c.keyData);
    }
}

// Without a native code the scan code bits stay zero, so the key data is 1 plus flags: releasing
// Down gives 1 | Ext | Up, which is 0xC1000001. The Keypad modifier is then the only thing that
// separates twin keys. It turns '0' into 0x60, and it takes Ext away from Home, Insert and Delete
// but adds it to Enter, since on a PC keyboard the navigation block and the keypad's Enter are the
// extended keys.
TEST(KeyTranslation, QtKeysWithoutNativeCodes) {
    CheckKeys({
        {Qt::Key_A, None, 0, false, false, 'A', 1},
        {Qt::Key_A, None, 0, true, false, 'A', 1 | Up},
        {Qt::Key_A, None, 0, false, true, 'A', 1 | Repeat},
        {Qt::Key_Z, Qt::ControlModifier, 0, false, false, 'Z', 1},
        {Qt::Key_0, None, 0, false, false, '0', 1},
        // Shifted characters of the US layout give the code of their key.
        {Qt::Key_Exclam, Shift, 0, false, false, '1', 1},
        {Qt::Key_1, None, 0, true, false, '1', 1 | Up},
        {Qt::Key_At, Shift, 0, false, false, '2', 1},
        {Qt::Key_NumberSign, Shift, 0, false, false, '3', 1},
        {Qt::Key_Dollar, Shift, 0, false, false, '4', 1},
        {Qt::Key_Percent, Shift, 0, false, false, '5', 1},
        {Qt::Key_AsciiCircum, Shift, 0, false, false, '6', 1},
        {Qt::Key_Ampersand, Shift, 0, false, false, '7', 1},
        {Qt::Key_Asterisk, Shift, 0, false, false, '8', 1},
        {Qt::Key_ParenLeft, Shift, 0, false, false, '9', 1},
        {Qt::Key_ParenRight, Shift, 0, false, false, '0', 1},
        {Qt::Key_Semicolon, None, 0, false, false, 0xBA, 1},
        {Qt::Key_Colon, Shift, 0, false, false, 0xBA, 1},
        {Qt::Key_Equal, None, 0, false, false, 0xBB, 1},
        {Qt::Key_Plus, Shift, 0, false, false, 0xBB, 1},
        {Qt::Key_Comma, None, 0, false, false, 0xBC, 1},
        {Qt::Key_Less, Shift, 0, false, false, 0xBC, 1},
        {Qt::Key_Minus, None, 0, false, false, 0xBD, 1},
        {Qt::Key_Underscore, Shift, 0, false, false, 0xBD, 1},
        {Qt::Key_Period, None, 0, false, false, 0xBE, 1},
        {Qt::Key_Greater, Shift, 0, false, false, 0xBE, 1},
        {Qt::Key_Slash, None, 0, false, false, 0xBF, 1},
        {Qt::Key_Question, Shift, 0, false, false, 0xBF, 1},
        {Qt::Key_QuoteLeft, None, 0, false, false, 0xC0, 1},
        {Qt::Key_AsciiTilde, Shift, 0, false, false, 0xC0, 1},
        {Qt::Key_BracketLeft, None, 0, false, false, 0xDB, 1},
        {Qt::Key_BraceLeft, Shift, 0, false, false, 0xDB, 1},
        {Qt::Key_Backslash, None, 0, false, false, 0xDC, 1},
        {Qt::Key_Bar, Shift, 0, false, false, 0xDC, 1},
        {Qt::Key_BracketRight, None, 0, false, false, 0xDD, 1},
        {Qt::Key_BraceRight, Shift, 0, false, false, 0xDD, 1},
        {Qt::Key_Apostrophe, None, 0, false, false, 0xDE, 1},
        {Qt::Key_QuoteDbl, Shift, 0, false, false, 0xDE, 1},
        // The keypad, with Num Lock on and off.
        {Qt::Key_0, Keypad, 0, false, false, 0x60, 1},
        {Qt::Key_9, Keypad, 0, false, false, 0x69, 1},
        {Qt::Key_Asterisk, Keypad, 0, false, false, 0x6A, 1},
        {Qt::Key_Plus, Keypad, 0, false, false, 0x6B, 1},
        {Qt::Key_Minus, Keypad, 0, false, false, 0x6D, 1},
        {Qt::Key_Period, Keypad, 0, false, false, 0x6E, 1},
        {Qt::Key_Comma, Keypad, 0, false, false, 0x6E, 1},
        {Qt::Key_Slash, Keypad, 0, false, false, 0x6F, 1 | Ext},
        {Qt::Key_Enter, Keypad, 0, false, false, 0x0D, 1 | Ext},
        {Qt::Key_Home, Keypad, 0, false, false, 0x24, 1},
        {Qt::Key_Insert, Keypad, 0, false, false, 0x2D, 1},
        {Qt::Key_Delete, Keypad, 0, false, false, 0x2E, 1},
        {Qt::Key_Clear, Keypad, 0, false, false, 0x0C, 1},
        // Modifiers and the keys that are no character.
        {Qt::Key_Shift, Shift, 0, false, false, 0x10, 1},
        {Qt::Key_Control, Qt::ControlModifier, 0, false, false, 0x11, 1},
        {Qt::Key_Alt, Qt::AltModifier, 0, false, false, 0x12, 1},
        {Qt::Key_AltGr, None, 0, false, false, 0x12, 1 | Ext},
        {Qt::Key_Meta, Qt::MetaModifier, 0, false, false, 0x5B, 1 | Ext},
        {Qt::Key_Super_R, None, 0, false, false, 0x5C, 1 | Ext},
        {Qt::Key_CapsLock, None, 0, false, false, 0x14, 1},
        {Qt::Key_NumLock, None, 0, false, false, 0x90, 1 | Ext},
        {Qt::Key_ScrollLock, None, 0, false, false, 0x91, 1},
        {Qt::Key_Escape, None, 0, false, false, 0x1B, 1},
        {Qt::Key_Return, None, 0, false, false, 0x0D, 1},
        {Qt::Key_Tab, None, 0, false, false, 0x09, 1},
        {Qt::Key_Backtab, Shift, 0, false, false, 0x09, 1},
        {Qt::Key_Backspace, None, 0, false, false, 0x08, 1},
        {Qt::Key_Space, None, 0, false, false, 0x20, 1},
        {Qt::Key_Left, None, 0, false, false, 0x25, 1 | Ext},
        {Qt::Key_Up, None, 0, false, false, 0x26, 1 | Ext},
        {Qt::Key_Right, None, 0, false, false, 0x27, 1 | Ext},
        {Qt::Key_Down, None, 0, true, false, 0x28, 1 | Ext | Up},
        {Qt::Key_Insert, None, 0, false, false, 0x2D, 1 | Ext},
        {Qt::Key_Delete, None, 0, false, false, 0x2E, 1 | Ext},
        {Qt::Key_Home, None, 0, false, false, 0x24, 1 | Ext},
        {Qt::Key_End, None, 0, false, false, 0x23, 1 | Ext},
        {Qt::Key_PageUp, None, 0, false, false, 0x21, 1 | Ext},
        {Qt::Key_PageDown, None, 0, false, false, 0x22, 1 | Ext},
        {Qt::Key_F1, None, 0, false, false, 0x70, 1},
        {Qt::Key_F12, None, 0, false, false, 0x7B, 1},
        {Qt::Key_F24, None, 0, false, false, 0x87, 1},
        {Qt::Key_Pause, None, 0, false, false, 0x13, 1},
        {Qt::Key_Print, None, 0, false, false, 0x2C, 1 | Ext},
        {Qt::Key_Menu, None, 0, false, false, 0x5D, 1 | Ext},
        {Qt::Key_VolumeUp, None, 0, false, false, 0, 1},
    });
}

#if !defined(_WIN32) && !defined(__APPLE__)
// X11 key codes are the Linux input codes plus 8.
TEST(KeyTranslation, X11KeyCodesGiveThePlaceOfTheKey) {
    // Taking 8 off gives the input code, which for the main block is also the scan code: 38 - 8 =
    // 30 = 0x1E. Keys added later to the PC keyboard need a mapping instead: 113 - 8 = 105, yet
    // Left must give 0x4B with Ext. Ampersand on code 10 is '1' here, while the same Qt key
    // without a native code is '7'. A Latin letter wins over its place, so S on code 47 stays 'S'.
    // Pause and Num Lock share 0x45 and differ by Ext. Code 92 has no scan code and falls back to
    // what the Qt key alone gives.
    CheckKeys({
        {Qt::Key_A, None, 38, false, false, 'A', Scan(0x1E)},
        {Qt::Key_A, None, 38, false, true, 'A', Scan(0x1E) | Repeat},
        {Qt::Key_A, None, 38, true, false, 'A', Scan(0x1E) | Up},
        // Letters follow the layout: the German Z sits where the US Y does.
        {Qt::Key_Z, None, 29, false, false, 'Z', Scan(0x15)},
        // Letters of other scripts, and a layout with letters elsewhere, take the place.
        {0x0424, None, 38, false, false, 'A', Scan(0x1E)},
        {Qt::Key_S, None, 47, false, false, 'S', Scan(0x27)},
        {Qt::Key_Apostrophe, None, 24, false, false, 0xDE, Scan(0x10)},
        // The digit row and punctuation by place, whatever the layout puts on them.
        {Qt::Key_Exclam, Shift, 10, false, false, '1', Scan(0x02)},
        {Qt::Key_1, None, 10, true, false, '1', Scan(0x02) | Up},
        {Qt::Key_Ampersand, None, 10, false, false, '1', Scan(0x02)},
        {Qt::Key_Equal, None, 21, false, false, 0xBB, Scan(0x0D)},
        {Qt::Key_BracketLeft, None, 34, false, false, 0xDB, Scan(0x1A)},
        {Qt::Key_Adiaeresis, None, 48, false, false, 0xDE, Scan(0x28)},
        {Qt::Key_Less, None, 94, false, false, 0xE2, Scan(0x56)},
        {Qt::Key_Less, Shift, 59, false, false, 0xBC, Scan(0x33)},
        {Qt::Key_Dead_Grave, None, 49, false, false, 0xC0, Scan(0x29)},
        // The keypad with and without Num Lock, and the navigation block beside it.
        {Qt::Key_1, Keypad, 87, false, false, 0x61, Scan(0x4F)},
        {Qt::Key_End, Keypad, 87, false, false, 0x23, Scan(0x4F)},
        {Qt::Key_End, None, 115, false, false, 0x23, Scan(0x4F) | Ext},
        {Qt::Key_Left, None, 113, false, false, 0x25, Scan(0x4B) | Ext},
        {Qt::Key_Delete, None, 119, true, false, 0x2E, Scan(0x53) | Ext | Up},
        {Qt::Key_Enter, Keypad, 104, false, false, 0x0D, Scan(0x1C) | Ext},
        {Qt::Key_Return, None, 36, false, false, 0x0D, Scan(0x1C)},
        {Qt::Key_Slash, Keypad, 106, false, false, 0x6F, Scan(0x35) | Ext},
        {Qt::Key_Asterisk, Keypad, 63, false, false, 0x6A, Scan(0x37)},
        // Left and right modifiers.
        {Qt::Key_Control, None, 37, false, false, 0x11, Scan(0x1D)},
        {Qt::Key_Control, None, 105, false, false, 0x11, Scan(0x1D) | Ext},
        {Qt::Key_Shift, None, 62, false, false, 0x10, Scan(0x36)},
        {Qt::Key_Alt, None, 64, false, false, 0x12, Scan(0x38)},
        {Qt::Key_Alt, None, 108, false, false, 0x12, Scan(0x38) | Ext},
        {Qt::Key_AltGr, None, 108, false, false, 0x12, Scan(0x38) | Ext},
        {Qt::Key_Meta, None, 133, false, false, 0x5B, Scan(0x5B) | Ext},
        {Qt::Key_Meta, None, 134, false, false, 0x5C, Scan(0x5C) | Ext},
        {Qt::Key_Menu, None, 135, false, false, 0x5D, Scan(0x5D) | Ext},
        // Function keys, Print Screen, Pause and the locks.
        {Qt::Key_F5, None, 71, false, false, 0x74, Scan(0x3F)},
        {Qt::Key_F12, None, 96, false, false, 0x7B, Scan(0x58)},
        {Qt::Key_F13, None, 191, false, false, 0x7C, Scan(0x64)},
        {Qt::Key_Print, None, 107, false, false, 0x2C, Scan(0x37) | Ext},
        {Qt::Key_Pause, None, 127, false, false, 0x13, Scan(0x45)},
        {Qt::Key_NumLock, None, 77, false, false, 0x90, Scan(0x45) | Ext},
        {Qt::Key_CapsLock, None, 66, false, false, 0x14, Scan(0x3A)},
        {Qt::Key_ScrollLock, None, 78, false, false, 0x91, Scan(0x46)},
        // A key code of no PC key gives no scan code.
        {Qt::Key_AltGr, None, 92, false, false, 0x12, 1 | Ext},
    });
}
#endif

// The forwarder must leave alone the keys a user types into a field. Three kinds of editor count
// as such fields, a plain widget does not.
TEST(KeyTranslation, EditFieldsKeepTheirKeys) {
    QLineEdit edit;
    QSpinBox spin;
    QKeySequenceEdit sequence;
    QWidget plain;
    EXPECT_TRUE(KeepsKeysToItself(&edit));
    EXPECT_TRUE(KeepsKeysToItself(&spin));
    EXPECT_TRUE(KeepsKeysToItself(&sequence));
    EXPECT_FALSE(KeepsKeysToItself(&plain));
    // Null is a valid argument and means no edit field; Qt reports a null focus widget when
    // nothing has the focus.
    EXPECT_FALSE(KeepsKeysToItself(nullptr));
}

using Forwarded = std::vector<std::pair<uint32_t, uint32_t>>;

// A window with shortcuts F5 and Ctrl+S and a focusable canvas two levels down, which ignores
// keys, so they travel up to the window; every key forwarded is recorded.
class KeyForwarderTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        // Child widgets belong to their parents, so deleting the window deletes middle and canvas
        // too.
        auto* middle = new QWidget(window.get());
        middle->setGeometry(0, 0, 300, 200);
        canvas = new QWidget(middle);
        canvas->setGeometry(0, 0, 300, 100);
        canvas->setFocusPolicy(Qt::StrongFocus);
        for (QKeySequence shortcut : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_S)}) {
            auto* action = new QAction(window.get());
            action->setShortcut(shortcut);
            // The shortcut is captured by value, because the loop variable is gone by the time the
            // action triggers.
            QObject::connect(action, &QAction::triggered, [this, shortcut] { triggered.push_back(shortcut); });
            window->addAction(action);
        }
        // A filter on qApp sees an event before its receiver does, and sees it again at each
        // parent an ignored key travels up to. That makes "once" worth testing: one key press can
        // pass this filter several times.
        qApp->installEventFilter(new TKeyForwarder(
            [this](uint32_t key, int32_t keyData) { forwarded.emplace_back(key, static_cast<uint32_t>(keyData)); },
            window.get()));
        window->show();
        window->activateWindow();
        // Qt runs a window's shortcuts only while that window is active, and showing it does not
        // activate it at once. If activation fails, the assertion ends the set-up and the test
        // body is not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Comes after the activation, so that the canvas is the focus widget of an active window
        // when the first key is sent.
        canvas->setFocus();
    }
    // Destroys the window while triggered and forwarded still exist. Left to the members' own
    // order, the two vectors would go first, although the window's actions and the filter write
    // into them.
    void TearDown() override { window.reset(); }
    // A widget of the window with the focus.
    template <typename Widget> Widget* Focused() {
        // The window owns the new widget. It is added to a window already on screen, so it stays
        // hidden until show() is called, and a hidden widget cannot take the focus.
        auto* widget = new Widget(window.get());
        widget->show();
        widget->setFocus();
        return widget;
    }

    std::unique_ptr<QWidget> window;
    // Owned by the widget tree, not by the fixture; it dangles once the window is reset.
    QWidget* canvas = nullptr;
    std::vector<QKeySequence> triggered;
    // Virtual key and key data in order of arrival, so a comparison with a list checks order and
    // number as well as the codes.
    Forwarded forwarded;
};

// A key used as a shortcut would normally end with its action. The modules must get it all the
// same, both press and release, and the action must still run exactly once.
TEST_F(KeyForwarderTest, ShortcutKeysWorkAndReachTheModulesOncePressAndRelease) {
    QTest::keyClick(canvas, Qt::Key_F5);
    EXPECT_EQ(triggered, std::vector<QKeySequence>{QKeySequence(Qt::Key_F5)});
    EXPECT_EQ(forwarded, (Forwarded{{0x74, 1}, {0x74, 1 | Up}}));

    // Both records start empty again, so that the second half is compared on its own.
    triggered.clear();
    forwarded.clear();
    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(triggered, std::vector<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_S)});
    // QTest presses and releases the modifier itself, which makes four events of one click. The S
    // carries the same code it has without Ctrl; modules learn of the modifier from its own key.
    EXPECT_EQ(forwarded, (Forwarded{{0x11, 1}, {'S', 1}, {'S', 1 | Up}, {0x11, 1 | Up}}));
}

// The canvas ignores the key, so it is offered to the canvas, to middle and to the window in turn.
// Three deliveries must give one entry for the press and one for the release.
TEST_F(KeyForwarderTest, AKeyTravellingUpToTheWindowIsForwardedOnce) {
    QTest::keyClick(canvas, Qt::Key_A);
    QTest::keyClick(canvas, Qt::Key_Exclam, Qt::ShiftModifier);
    // Shift wraps the exclamation mark, which arrives as the code of its key, '1'.
    EXPECT_EQ(forwarded, (Forwarded{{'A', 1}, {'A', 1 | Up}, {0x10, 1}, {'1', 1}, {'1', 1 | Up}, {0x10, 1 | Up}}));
    EXPECT_TRUE(triggered.empty());
}

TEST_F(KeyForwarderTest, KeysGoToAKeyboardGrabberAndAreForwardedOnce) {
    // A child of the canvas, so the keys still have the whole chain of parents to travel up after
    // the grabber ignores them.
    auto* grabber = new QWidget(canvas);
    grabber->show();
    grabber->grabKeyboard();
    // A grab does not move the focus. Receiver and focus widget are now two different widgets, and
    // neither may cause a second forward.
    ASSERT_EQ(QApplication::focusWidget(), canvas);
    // Through the window, as the window system delivers keys: the grabber receives them.
    QTest::keyClick(window->windowHandle(), Qt::Key_B);
    // A grab does not switch the window's shortcuts off either.
    QTest::keyClick(window->windowHandle(), Qt::Key_F5);
    // The grab holds for the whole application, so it is given back before the results are
    // compared.
    grabber->releaseKeyboard();
    EXPECT_EQ(forwarded, (Forwarded{{'B', 1}, {'B', 1 | Up}, {0x74, 1}, {0x74, 1 | Up}}));
    EXPECT_EQ(triggered, std::vector<QKeySequence>{QKeySequence(Qt::Key_F5)});
}

TEST_F(KeyForwarderTest, AHeldKeyRepeatsItsPressAndIsReleasedOnce) {
    // X11 repeats a held key as pairs of an auto-repeat release and press.
    auto send = [this](QEvent::Type type, bool autoRepeat) {
        // Sent straight to the canvas, because QTest's clicks do not produce the auto-repeat
        // releases wanted here.
        QKeyEvent event(type, Qt::Key_A, Qt::NoModifier, "a", autoRepeat);
        QApplication::sendEvent(canvas, &event);
    };
    // Six events go in and four entries come out: both auto-repeat releases are dropped, and both
    // auto-repeat presses carry bit 30. Only the last release is a real one and gets bits 30 and
    // 31. Forwarding the dropped ones would make a module see the key go up while it is still
    // held.
    send(QEvent::KeyPress, false);
    send(QEvent::KeyRelease, true);
    send(QEvent::KeyPress, true);
    send(QEvent::KeyRelease, true);
    send(QEvent::KeyPress, true);
    send(QEvent::KeyRelease, false);
    EXPECT_EQ(forwarded, (Forwarded{{'A', 1}, {'A', 1 | Repeat}, {'A', 1 | Repeat}, {'A', 1 | Up}}));
}

// Three kinds of editors take the focus in turn. Withholding a key from the modules must not
// swallow it: the field still gets its text and the window its shortcut.
TEST_F(KeyForwarderTest, KeysTypedIntoEditFieldsReachNoModuleButGoOn) {
    auto* edit = Focused<QLineEdit>();
    QTest::keyClick(edit, Qt::Key_B);
    QTest::keyClick(edit, Qt::Key_F5);
    // Key_B without Shift types a lower-case letter, and F5 adds no text.
    EXPECT_EQ(edit->text(), "b");
    EXPECT_EQ(triggered, std::vector<QKeySequence>{QKeySequence(Qt::Key_F5)});
    // Each call of Focused moves the focus on to the new widget, so the line edit no longer counts
    // here.
    QTest::keyClick(Focused<QSpinBox>(), Qt::Key_Up);
    QTest::keyClick(Focused<QKeySequenceEdit>(), Qt::Key_C);
    EXPECT_TRUE(forwarded.empty()) << forwarded.size() << " keys forwarded";
}

} // namespace
