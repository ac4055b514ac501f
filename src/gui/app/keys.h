#pragma once
// Key events as modules expect them: a virtual-key code and a key-data word.

#include <QObject>

#include <cstdint>
#include <functional>

class QKeyEvent;
class QObject;
class QWidget;

struct TModuleKey {
    uint32_t key = 0;    // virtual-key code; 0 when the key has none
    int32_t keyData = 0; // repeat count, scan code, bit 30 previous state, bit 31 release
};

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
    Sink sink_;
};
