#pragma once
// Key events as modules expect them: a virtual-key code and a key-data word.

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

struct TModuleKey {
    uint32_t key = 0;    // virtual-key code; 0 when the key has none
    int32_t keyData = 0; // repeat count, scan code, bit 24 extended key, bit 30 previous state, bit 31 release
};

// Letters follow the layout, the digit row and punctuation the key's place (US positions), and
// a shifted key gives its unshifted code, so a press and its release always carry the same code.
TModuleKey TranslateKey(const QKeyEvent& event, bool release);

// Keys typed into edit fields, spin boxes and key editors stay with them.
bool KeepsKeysToItself(const QWidget* focus);

// The application-wide key filter: every key press and release reaches the modules once, as a
// virtual-key code and key data, and then goes on as usual.
class TKeyForwarder : public QObject {
public:
    using Sink = std::function<void(uint32_t key, int32_t keyData)>;
    TKeyForwarder(Sink sink, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What tells one key event from another, whichever object it is delivered to.
    struct TStroke {
        QEvent::Type type = QEvent::None;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode = 0;
        quint64 timestamp = 0;
        bool autoRepeat = false;
        bool operator==(const TStroke&) const = default;
    };
    static TStroke StrokeOf(const QKeyEvent& event);

    void Take(const QWidget& receiver, const QKeyEvent& event);
    bool IsAnnouncedPress(const TStroke& press) const;
    void Forward(const QWidget& receiver, const QKeyEvent& event, bool release);

    Sink sink_;
    std::optional<TStroke> last_;      // the event seen last: its deliveries to the parents follow
    std::optional<TStroke> announced_; // a press forwarded at shortcut-override time
};

// Whether the keyboard's Scroll Lock is toggled on (false where the system cannot tell).
bool ScrollLockOn();
