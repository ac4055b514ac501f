/*
 * Turns levels into the colour and number a pin shows, and keeps both ends of a link in step.
 * SetLevel stores the level and, when the graphics interval allows, passes it through Refresh to
 * ApplyLook, which tells the desktop's port only when the look differs. Linking is done from the
 * output side: TOutput also writes the input's source_ and has both modules update their link
 * texts, while an input only asks its source to disconnect.
 */
#include "engine/module/pins.h"

#include "engine/core/errors.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"

namespace fw {

std::string ScaledLevelText(int displayValues, uint16_t level) {
    int number = ScaledLevel(displayValues, level);
    return number < 0 ? std::string() : std::to_string(number);
}

TColor LevelColor(bool shades, uint16_t level, TColor idle, TColor active) {
    // With shades the idle colour plays no part: level 0 gives black, and about half of
    // FW_MAX_LEVEL turns an input's active 255, 255, 0 into roughly 127, 127, 0.
    if (!shades) return level > 0 ? active : idle;
    double f = level / static_cast<double>(FW_MAX_LEVEL);
    auto shade = [f](uint8_t c) {
        double value = c * f;
        return static_cast<uint8_t>(value > 255 ? 255 : value); // levels above 5119 stay at full
    };
    return Rgb(shade(RedOf(active)), shade(GreenOf(active)), shade(BlueOf(active)));
}

TConnector::TConnector(TModule& owner, int number, std::string hint, TColor idle, TColor active)
    : owner_(owner), idle_(idle), active_(active), fill_(idle), number_(number), hint_(std::move(hint)) {}

void TConnector::SetLevel(uint16_t level) { SetLevel(level, owner_.Desktop().Host().Settings); }

void TConnector::SetLevel(uint16_t level, const TFlarewaveSettings& settings) {
    level_ = level;
    if (settings.IntervalGraphics != 1) {
        // One reading per processing pass, not one per pin.
        int64_t now = PassMilliseconds();
        // A level inside the interval is not queued: level_ already holds it, but the pin shows it
        // only once a later call gets through. With an interval of 40, a pin drawn at 1000 is next
        // drawn at 1041 or later.
        if (now - lastUpdate_ <= settings.IntervalGraphics) return;
        lastUpdate_ = now;
    }
    Refresh(settings);
}

void TConnector::Refresh(const TFlarewaveSettings& settings) {
    ApplyLook(LevelColor(settings.VisualiseUsingAllPossibleShades, level_, idle_, active_),
              ScaledLevel(settings.DisplayValues, level_));
}

// Only the look goes back; level_ and lastUpdate_ keep their values.
void TConnector::ResetPin() { ApplyLook(idle_, -1); }

void TConnector::ApplyLook(TColor fill, int number) {
    if (fill == fill_ && number == shown_) return;
    fill_ = fill;
    shown_ = number;
    owner_.Desktop().Port().PinChanged(*this);
}

const std::string& TConnector::PinText() const {
    if (spelled_ != shown_) {
        spelled_ = shown_;
        if (shown_ < 0)
            pinText_.clear();
        else
            pinText_ = std::to_string(shown_);
    }
    return pinText_;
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

void TOutput::Connect(TModule* module, int n) {
    // Checked before anything is unlinked, so a throw leaves the present links as they were.
    if (module && (n < 1 || n > module->InputCount()))
        throw Exception("\"" + module->GetTitle() + "\" has no input " + std::to_string(n) + ".");
    Disconnect();
    // The later link into an input wins, so both ends of every link always agree.
    if (module && module->Input(n).source_) module->Input(n).source_->Disconnect();
    target_ = module;
    targetInput_ = module ? n : 0;
    targetPin_ = module ? &module->Input(n) : nullptr;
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
    // Copied out because the fields are cleared first: both ends are already unlinked when either
    // module updates its link texts.
    TModule* module = target_;
    TInput& input = module->Input(targetInput_);
    target_ = nullptr;
    targetInput_ = 0;
    targetPin_ = nullptr;
    input.source_ = nullptr;
    input.ResetPin();
    module->UpdateInputLinks();
    ResetPin();
    owner_.UpdateOutputLinks();
    desktop.Port().LinksChanged();
}

} // namespace fw
