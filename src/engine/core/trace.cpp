/*
 * Times a pass between BeginTrace and EndTrace, and collects lines in text_ while run_ is set.
 * Readings stay raw counter values until ToMilliseconds divides them by the stored frequency.
 */
#include "engine/core/trace.h"

#include <charconv>

#include "engine/core/time.h"
#include "platform/clock.h"

namespace fw {

void TTrace::SetRun(bool run) {
    if (run && !run_) text_.clear();
    run_ = run;
}

void TTrace::BeginTrace() {
    if (run_) text_.clear();
    start_ = ReadCounter();
}

void TTrace::TraceLine(const std::string& text) {
    if (!run_) return;
    // The stamp is the counter's own reading, not the time since BeginTrace.
    std::string number = FormatNumber(ToMilliseconds(ReadCounter()));
    if (number.size() < 16) number.append(16 - number.size(), '0');
    text_ += number;
    text_ += " ms ";
    text_ += text;
    text_ += "\r\n";
}

bool TTrace::EndTrace() {
    end_ = ReadCounter();
    status_ = "processing time = " + FormatNumber(DurationMs()) + " ms";
    // Comparing with the last text handed out spares the window a replacement when nothing
    // changed.
    if (text_ == shown_) return false;
    shown_ = text_;
    return true;
}

double TTrace::DurationMs() const { return ToMilliseconds(end_ - start_); }

double TTrace::ToMilliseconds(int64_t reading) {
    const int64_t frequency = ClockFrequency();
    if (frequency <= 0) return 0.0;
    // At a frequency of 10000000, a difference of 25000 gives 25000 / 10000 = 2.5 ms.
    return static_cast<double>(reading) / (static_cast<double>(frequency) / 1000.0);
}

std::string TTrace::FormatNumber(double value) {
    // Locale-independent, unlike printf, which a GUI toolkit may switch to the user's locale.
    char buffer[64];
    // Fifteen significant digits always fit in 64 characters, so the error code is not checked.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

int64_t TTrace::ReadCounter() {
    int64_t value = 0;
    ClockSource& source = source_ ? *source_ : SystemClock();
    if (!source.ReadCounter(value)) return 0;
    return value;
}

} // namespace fw
