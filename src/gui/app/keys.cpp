#include "gui/app/keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>

namespace {

uint32_t VirtualKey(const QKeyEvent& event) {
    int key = event.key();
    bool keypad = event.modifiers() & Qt::KeypadModifier;
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + static_cast<uint32_t>(key - Qt::Key_0);
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<uint32_t>(key); // the same codes as the characters
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + static_cast<uint32_t>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Asterisk: return keypad ? 0x6A : 0;
    case Qt::Key_Plus: return keypad ? 0x6B : 0xBB;
    case Qt::Key_Minus: return keypad ? 0x6D : 0xBD;
    case Qt::Key_Period: return keypad ? 0x6E : 0xBE;
    case Qt::Key_Slash: return keypad ? 0x6F : 0xBF;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Semicolon: return 0xBA;
    default: return 0;
    }
}

} // namespace

TModuleKey TranslateKey(const QKeyEvent& event, bool release) {
    TModuleKey result;
    result.key = VirtualKey(event);
    uint32_t data = 1; // repeat count
#ifdef _WIN32
    data |= (event.nativeScanCode() & 0xFF) << 16;
#else
    // X11 key codes run 8 above the PC scan codes.
    quint32 native = event.nativeScanCode();
    if (native >= 8) data |= ((native - 8) & 0xFF) << 16;
#endif
    if (release || event.isAutoRepeat()) data |= 1u << 30;
    if (release) data |= 1u << 31;
    result.keyData = static_cast<int32_t>(data);
    return result;
}

bool KeepsKeysToItself(const QWidget* focus) {
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
           qobject_cast<const QKeySequenceEdit*>(focus);
}

TKeyForwarder::TKeyForwarder(Sink sink, QObject* parent) : QObject(parent), sink_(std::move(sink)) {}

bool TKeyForwarder::eventFilter(QObject* watched, QEvent* event) {
    bool press = event->type() == QEvent::KeyPress, release = event->type() == QEvent::KeyRelease;
    if ((press || release) && watched->isWidgetType()) {
        // A key event travels up the parents: take it once, where it was first delivered.
        QWidget* focus = QApplication::focusWidget();
        auto* widget = static_cast<QWidget*>(watched);
        bool first = focus ? widget == focus : widget->isWindow();
        if (first && !KeepsKeysToItself(focus)) {
            TModuleKey key = TranslateKey(*static_cast<QKeyEvent*>(event), release);
            if (key.key) sink_(key.key, key.keyData);
        }
    }
    return false;
}
