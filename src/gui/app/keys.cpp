#include "gui/app/keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>

namespace {

// Windows virtual-key codes that are no character.
namespace vk {
constexpr uint32_t Backspace = 0x08, Tab = 0x09, Clear = 0x0C, Return = 0x0D, Shift = 0x10, Control = 0x11,
                   Menu = 0x12, Pause = 0x13, Capital = 0x14, Escape = 0x1B, Space = 0x20, Prior = 0x21,
                   Next = 0x22, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28,
                   Snapshot = 0x2C, Insert = 0x2D, Delete = 0x2E, LWin = 0x5B, RWin = 0x5C, Apps = 0x5D,
                   Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E,
                   Divide = 0x6F, F1 = 0x70, NumLock = 0x90, Scroll = 0x91, Oem1 = 0xBA, OemPlus = 0xBB,
                   OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE, Oem2 = 0xBF, Oem3 = 0xC0,
                   Oem4 = 0xDB, Oem5 = 0xDC, Oem6 = 0xDD, Oem7 = 0xDE, Oem102 = 0xE2;
}

constexpr uint32_t ExtendedBit = 1u << 24, PreviousStateBit = 1u << 30, ReleaseBit = 1u << 31;

// Where a key sits on a PC keyboard: its set-1 scan code and, for the keys whose code Windows
// takes from the place (the digit row and punctuation, letters of other scripts), that code.
struct TPhysicalKey {
    uint32_t scanCode = 0;
    bool extended = false;
    uint32_t typingKey = 0;
};

uint32_t TypingKeyAt(uint32_t scanCode) {
    static constexpr char digits[] = "1234567890", top[] = "QWERTYUIOP", home[] = "ASDFGHJKL",
                          bottom[] = "ZXCVBNM";
    if (scanCode >= 0x02 && scanCode <= 0x0B) return static_cast<uint8_t>(digits[scanCode - 0x02]);
    if (scanCode >= 0x10 && scanCode <= 0x19) return static_cast<uint8_t>(top[scanCode - 0x10]);
    if (scanCode >= 0x1E && scanCode <= 0x26) return static_cast<uint8_t>(home[scanCode - 0x1E]);
    if (scanCode >= 0x2C && scanCode <= 0x32) return static_cast<uint8_t>(bottom[scanCode - 0x2C]);
    switch (scanCode) {
    case 0x0C: return vk::OemMinus;
    case 0x0D: return vk::OemPlus;
    case 0x1A: return vk::Oem4;
    case 0x1B: return vk::Oem6;
    case 0x27: return vk::Oem1;
    case 0x28: return vk::Oem7;
    case 0x29: return vk::Oem3;
    case 0x2B: return vk::Oem5;
    case 0x33: return vk::OemComma;
    case 0x34: return vk::OemPeriod;
    case 0x35: return vk::Oem2;
    case 0x56: return vk::Oem102;
    default: return 0;
    }
}

// Linux input codes equal the set-1 scan codes of the main block, the F keys to F12 and the
// keypad; the keys PC keyboards send with an E0 prefix, and F13 on, have codes of their own.
std::optional<TPhysicalKey> PhysicalKeyOfEvdev(uint32_t code) {
    struct TOther {
        uint32_t code, scanCode;
        bool extended;
    };
    static constexpr TOther others[] = {
        {96, 0x1C, true},  {97, 0x1D, true},  {98, 0x35, true},  {99, 0x37, true},  {100, 0x38, true},
        {102, 0x47, true}, {103, 0x48, true}, {104, 0x49, true}, {105, 0x4B, true}, {106, 0x4D, true},
        {107, 0x4F, true}, {108, 0x50, true}, {109, 0x51, true}, {110, 0x52, true}, {111, 0x53, true},
        {119, 0x45, false}, {125, 0x5B, true}, {126, 0x5C, true}, {127, 0x5D, true},
        {183, 0x64, false}, {184, 0x65, false}, {185, 0x66, false}, {186, 0x67, false},
        {187, 0x68, false}, {188, 0x69, false}, {189, 0x6A, false}, {190, 0x6B, false},
        {191, 0x6C, false}, {192, 0x6D, false}, {193, 0x6E, false}, {194, 0x76, false},
    };
    if ((code >= 1 && code <= 83) || (code >= 86 && code <= 88))
        return TPhysicalKey{code, code == 0x45 /* Num Lock */, TypingKeyAt(code)};
    for (const TOther& other : others)
        if (other.code == code) return TPhysicalKey{other.scanCode, other.extended, 0};
    return std::nullopt;
}

std::optional<TPhysicalKey> PhysicalKey([[maybe_unused]] const QKeyEvent& event) {
#if defined(_WIN32) || defined(__APPLE__)
    return std::nullopt;
#else
    // X11 and Wayland key codes are the Linux input codes plus 8; 0 means none was given.
    quint32 native = event.nativeScanCode();
    if (native < 8) return std::nullopt;
    return PhysicalKeyOfEvdev(native - 8);
#endif
}

// The code of a Qt key off the keypad; a shifted US character gives the code of its key.
uint32_t KeyOfQtKey(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<uint32_t>(key); // the same codes as the characters
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return vk::F1 + static_cast<uint32_t>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return vk::Oem1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return vk::OemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less: return vk::OemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return vk::OemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater: return vk::OemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question: return vk::Oem2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return vk::Oem3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return vk::Oem4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return vk::Oem5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return vk::Oem6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return vk::Oem7;
    case Qt::Key_Backspace: return vk::Backspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::Tab; // Qt names Shift+Tab apart
    case Qt::Key_Clear: return vk::Clear;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Control: return vk::Control;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return vk::Menu;
    case Qt::Key_Pause: return vk::Pause;
    case Qt::Key_CapsLock: return vk::Capital;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Print:
    case Qt::Key_SysReq: return vk::Snapshot; // Alt+Print Screen
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Meta: // what X11 makes of both Windows keys
    case Qt::Key_Super_L: return vk::LWin;
    case Qt::Key_Super_R: return vk::RWin;
    case Qt::Key_Menu: return vk::Apps;
    case Qt::Key_NumLock: return vk::NumLock;
    case Qt::Key_ScrollLock: return vk::Scroll;
    default: return 0;
    }
}

// With Num Lock off the keypad sends navigation keys, which keep their usual codes.
uint32_t KeyOfKeypad(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return vk::Numpad0 + static_cast<uint32_t>(key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk: return vk::Multiply;
    case Qt::Key_Plus: return vk::Add;
    case Qt::Key_Minus: return vk::Subtract;
    case Qt::Key_Period:
    case Qt::Key_Comma: return vk::Decimal; // the decimal key of layouts with a decimal comma
    case Qt::Key_Slash: return vk::Divide;
    default: return KeyOfQtKey(key);
    }
}

bool IsLatinLetter(int key) { return key >= Qt::Key_A && key <= Qt::Key_Z; }

// The keypad by Qt's key, letters by the layout, the digit row and punctuation by place, the
// rest by Qt's key; letters of other scripts by place.
uint32_t VirtualKey(const QKeyEvent& event, const std::optional<TPhysicalKey>& physical) {
    int key = event.key();
    if (event.modifiers() & Qt::KeypadModifier) return KeyOfKeypad(key);
    if (IsLatinLetter(key)) return static_cast<uint32_t>(key);
    uint32_t typing = physical ? physical->typingKey : 0;
    bool letterPlace = typing >= 'A' && typing <= 'Z';
    if (typing && !letterPlace) return typing;
    uint32_t code = KeyOfQtKey(key);
    if (code == vk::LWin && physical && physical->scanCode == 0x5C) return vk::RWin;
    return code ? code : typing;
}

// Keys a PC keyboard sends with an E0 prefix, as far as the code tells.
bool IsExtended(uint32_t code, const QKeyEvent& event) {
    bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (code) {
    case vk::Prior:
    case vk::Next:
    case vk::End:
    case vk::Home:
    case vk::Left:
    case vk::Up:
    case vk::Right:
    case vk::Down:
    case vk::Insert:
    case vk::Delete: return !keypad;
    case vk::Return: return event.key() == Qt::Key_Enter;
    case vk::Menu: return event.key() == Qt::Key_AltGr;
    case vk::Divide:
    case vk::Snapshot:
    case vk::LWin:
    case vk::RWin:
    case vk::Apps:
    case vk::NumLock: return true;
    default: return false;
    }
}

int32_t KeyData(uint32_t scanCode, bool extended, bool repeat, bool release) {
    uint32_t data = 1; // repeat count
    data |= (scanCode & 0xFF) << 16;
    if (extended) data |= ExtendedBit;
    if (repeat || release) data |= PreviousStateBit;
    if (release) data |= ReleaseBit;
    return static_cast<int32_t>(data);
}

} // namespace

TModuleKey TranslateKey(const QKeyEvent& event, bool release) {
    bool repeat = event.isAutoRepeat();
#ifdef _WIN32
    // The message's own code; Qt's scan code carries the extended flag in bit 8.
    if (uint32_t native = event.nativeVirtualKey()) {
        quint32 scanCode = event.nativeScanCode();
        return {native, KeyData(scanCode, (scanCode & 0x100) != 0, repeat, release)};
    }
#endif
    std::optional<TPhysicalKey> physical = PhysicalKey(event);
    TModuleKey result;
    result.key = VirtualKey(event, physical);
    bool extended = IsExtended(result.key, event) || (physical && physical->extended);
    result.keyData = KeyData(physical ? physical->scanCode : 0, extended, repeat, release);
    return result;
}

bool KeepsKeysToItself(const QWidget* focus) {
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
           qobject_cast<const QKeySequenceEdit*>(focus);
}

TKeyForwarder::TKeyForwarder(Sink sink, QObject* parent) : QObject(parent), sink_(std::move(sink)) {}

bool TKeyForwarder::eventFilter(QObject* watched, QEvent* event) {
    QEvent::Type type = event->type();
    bool key = type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease;
    // The window passes key events on to a widget; only widgets count.
    if (key && watched->isWidgetType()) Take(*static_cast<QWidget*>(watched), *static_cast<QKeyEvent*>(event));
    return false;
}

TKeyForwarder::TStroke TKeyForwarder::StrokeOf(const QKeyEvent& event) {
    return {event.type(), event.key(), event.modifiers(), event.nativeScanCode(), event.timestamp(),
            event.isAutoRepeat()};
}

void TKeyForwarder::Take(const QWidget& receiver, const QKeyEvent& event) {
    // An event goes to its receiver (the focus widget, a keyboard grabber, a popup), then to
    // the parents while nobody accepts it: the first widget to see it is its receiver. Two
    // events in a row never look alike: overrides, presses and releases alternate.
    TStroke stroke = StrokeOf(event);
    if (last_ == stroke) return;
    last_ = stroke;
    switch (event.type()) {
    case QEvent::ShortcutOverride:
        // A shortcut that matches takes the press, so no KeyPress follows: forward it now.
        announced_ = stroke;
        Forward(receiver, event, false);
        break;
    case QEvent::KeyPress:
        if (IsAnnouncedPress(stroke)) {
            announced_.reset();
            break;
        }
        Forward(receiver, event, false);
        break;
    default:
        announced_.reset();
        // X11 repeats a held key as release and press pairs; the key itself stays down.
        if (!event.isAutoRepeat()) Forward(receiver, event, true);
        break;
    }
}

bool TKeyForwarder::IsAnnouncedPress(const TStroke& press) const {
    // The override that Qt makes of a press by hand carries no native codes.
    return announced_ && announced_->key == press.key && announced_->modifiers == press.modifiers &&
           announced_->autoRepeat == press.autoRepeat;
}

void TKeyForwarder::Forward(const QWidget& receiver, const QKeyEvent& event, bool release) {
    // A popup or a grab may take the keys while an edit field keeps the focus.
    if (KeepsKeysToItself(&receiver) || KeepsKeysToItself(QApplication::focusWidget())) return;
    TModuleKey key = TranslateKey(event, release);
    if (key.key) sink_(key.key, key.keyData);
}
