#pragma once
// Pins: the state a pin shows (level, number, colours) and the links between outputs and inputs.

#include <cstdint>
#include <string>

#include "engine/module/color.h"

namespace fw {

class TFlarewaveSettings;
class TModule;
class TOutput;

class TConnector {
public:
    static constexpr int Size = 17;

    TConnector(TModule& owner, int number, std::string hint, TColor idle, TColor active);
    virtual ~TConnector() = default;
    TConnector(const TConnector&) = delete;
    TConnector& operator=(const TConnector&) = delete;

    TModule& Owner() const { return owner_; }
    int Number() const { return number_; }
    const std::string& Hint() const { return hint_; }
    virtual bool IsOutput() const = 0;
    virtual bool IsLinked() const = 0;

    // Shows a level, at most once per graphics interval.
    void SetLevel(uint16_t level);
    // The same with the settings at hand, as the processing pass has them.
    void SetLevel(uint16_t level, const TFlarewaveSettings& settings);
    // Back to the idle look: idle colour, no number.
    void ResetPin();
    void SetBorderColor(TColor color);

    // The look of the pin.
    TColor FillColor() const { return fill_; }
    TColor BorderColor() const { return border_; }
    // The number as text, empty for none.
    const std::string& PinText() const;
    // The same as a number, -1 for none.
    int ShownNumber() const { return shown_; }
    uint16_t Level() const { return level_; }
    TColor IdleColor() const { return idle_; }
    TColor ActiveColor() const { return active_; }
    // The number's colour on the pin: the idle colour on a darker fill, else black.
    TColor TextColor() const { return fill_ < idle_ ? idle_ : clBlack; }

    // Where the pin sits on its module's panel.
    int Left = 0;
    int Top = 0;

    // The status-bar texts while the pointer is over the pin: direction and number.
    virtual std::string StatusText() const = 0;

    // Removes this pin's link (an input: the link that feeds it).
    virtual void Disconnect() = 0;

protected:
    void Refresh(const TFlarewaveSettings& settings);
    // number: what the pin shows, -1 for none.
    void ApplyLook(TColor fill, int number);

    // What SetLevel touches comes first, so a pin costs the pass one cache line.
    TModule& owner_;
    TColor idle_;
    TColor active_;
    TColor fill_;
    int shown_ = -1; // the number shown, -1 for none
    uint16_t level_ = 0;
    int64_t lastUpdate_ = 0;
    int number_;
    std::string hint_;
    TColor border_ = clBlack;
    // Spelled out only when asked for, so the pass compares and stores a number and no text.
    mutable std::string pinText_;
    mutable int spelled_ = -1; // the number pinText_ holds
};

class TInput : public TConnector {
public:
    TInput(TModule& owner, int number, std::string hint);
    bool IsOutput() const override { return false; }
    bool IsLinked() const override { return source_ != nullptr; }
    TOutput* Source() const { return source_; }
    std::string StatusText() const override { return "in " + std::to_string(number_); }
    void Disconnect() override;

private:
    friend class TOutput;
    TOutput* source_ = nullptr;
};

class TOutput : public TConnector {
public:
    TOutput(TModule& owner, int number, std::string hint);
    bool IsOutput() const override { return true; }
    bool IsLinked() const override { return target_ != nullptr; }
    TModule* TargetModule() const { return target_; }
    int TargetInput() const { return targetInput_; }
    // The input this output feeds, or null.
    TInput* Target() const { return targetPin_; }
    std::string StatusText() const override { return "out " + std::to_string(number_); }

    // Links this output to input n of module; its present link goes first. A link that already
    // feeds that input is left to the caller (dragging removes it first).
    void Connect(TModule* module, int n);
    void Disconnect() override;

private:
    TModule* target_ = nullptr;
    int targetInput_ = 0;
    TInput* targetPin_ = nullptr; // kept with the link: the pass needs it at every hop
};

// Display scales for the pin numbers: 512, 256 (DMX), 128 (MIDI), 100 (%); others show none.
std::string ScaledLevelText(int displayValues, uint16_t level);
// The same as a number, -1 for none.
inline int ScaledLevel(int displayValues, uint16_t level) {
    int v = level;
    switch (displayValues) {
    case 512: return (v + 1) / 10;
    case 256: return v / 20;
    case 128: return v / 40;
    case 100: return (v + 1) * 10 / 512; // trunc((v + 1) / 51.2)
    default: return -1;
    }
}
// The fill colour for a level: shades of the active colour, or active / idle.
TColor LevelColor(bool shades, uint16_t level, TColor idle, TColor active);

} // namespace fw
