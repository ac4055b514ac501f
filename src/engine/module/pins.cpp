#include "engine/module/pins.h"

#include <charconv>

#include "engine/app/errors.h"
#include "engine/app/settings.h"
#include "engine/app/utils.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"

namespace fw {

int ScaledLevel(int displayValues, uint16_t level) {
    int v = level;
    switch (displayValues) {
    case 512: return (v + 1) / 10;
    case 256: return v / 20;
    case 128: return v / 40;
    case 100: return (v + 1) * 10 / 512; // trunc((v + 1) / 51.2)
    default: return -1;
    }
}

std::string ScaledLevelText(int displayValues, uint16_t level) {
    int number = ScaledLevel(displayValues, level);
    return number < 0 ? std::string() : std::to_string(number);
}

TColor LevelColor(bool shades, uint16_t level, TColor idle, TColor active) {
    if (!shades) return level > 0 ? active : idle;
    double f = level / 5119.0;
    auto shade = [f](uint8_t c) {
        double value = c * f;
        return static_cast<uint8_t>(value > 255 ? 255 : value); // levels above 5119 stay at full
    };
    return Rgb(shade(RedOf(active)), shade(GreenOf(active)), shade(BlueOf(active)));
}

TConnector::TConnector(TModule& owner, int number, std::string hint, TColor idle, TColor active)
    : owner_(owner), number_(number), hint_(std::move(hint)), idle_(idle), active_(active), fill_(idle) {}

void TConnector::SetLevel(uint16_t level) {
    level_ = level;
    const TFlarewaveSettings& settings = owner_.Desktop().Host().Settings;
    if (settings.IntervalGraphics != 1) {
        int64_t now = GetMilliseconds();
        if (now - lastUpdate_ <= settings.IntervalGraphics) return;
        lastUpdate_ = now;
    }
    Refresh(settings);
}

void TConnector::Refresh(const TFlarewaveSettings& settings) {
    ApplyLook(LevelColor(settings.VisualiseUsingAllPossibleShades, level_, idle_, active_),
              ScaledLevel(settings.DisplayValues, level_));
}

void TConnector::ResetPin() { ApplyLook(idle_, -1); }

void TConnector::ApplyLook(TColor fill, int number) {
    if (fill == fill_ && number == shown_) return;
    fill_ = fill;
    if (number != shown_) {
        shown_ = number;
        // Short enough for the string's own buffer: no allocation in the pass.
        char text[12];
        char* end = number < 0 ? text : std::to_chars(text, text + sizeof text, number).ptr;
        pinText_.assign(text, end);
    }
    owner_.Desktop().Port().PinChanged(*this);
}

void TConnector::SetBorderColor(TColor color) {
    if (color == border_) return;
    border_ = color;
    owner_.Desktop().Port().PinChanged(*this);
}

TInput::TInput(TModule& owner, int number, std::string hint)
    : TConnector(owner, number, std::move(hint), Rgb(128, 128, 0), Rgb(255, 255, 0)) {}

void TInput::Disconnect() {
    if (source_) source_->Disconnect();
}

TOutput::TOutput(TModule& owner, int number, std::string hint)
    : TConnector(owner, number, std::move(hint), Rgb(0, 128, 0), Rgb(0, 255, 0)) {}

TInput* TOutput::Target() const { return target_ ? &target_->Input(targetInput_) : nullptr; }

void TOutput::Connect(TModule* module, int n) {
    if (module && (n < 1 || n > module->InputCount()))
        throw Exception("\"" + module->GetTitle() + "\" has no input " + std::to_string(n) + ".");
    Disconnect();
    // The later link into an input wins, so both ends of every link always agree.
    if (module && module->Input(n).source_) module->Input(n).source_->Disconnect();
    target_ = module;
    targetInput_ = module ? n : 0;
    ResetPin();
    owner_.UpdateOutputLinks();
    if (module) {
        TInput& input = module->Input(n);
        input.source_ = this;
        input.ResetPin();
        module->UpdateInputLinks();
    }
    owner_.Desktop().Port().LinksChanged();
}

void TOutput::Disconnect() {
    if (!target_) return;
    TDesktop& desktop = owner_.Desktop();
    if (desktop.HighlightedOutput() == this) desktop.Unhighlight();
    TModule* module = target_;
    TInput& input = module->Input(targetInput_);
    target_ = nullptr;
    targetInput_ = 0;
    input.source_ = nullptr;
    input.ResetPin();
    module->UpdateInputLinks();
    ResetPin();
    owner_.UpdateOutputLinks();
    desktop.Port().LinksChanged();
}

} // namespace fw
