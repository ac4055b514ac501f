#pragma once
// The engine side of the trace window: times each processing pass with the high-resolution
// counter and, while "Run" is ticked, keeps a text of time-stamped lines.

#include <cstdint>
#include <string>

namespace fw {

class ClockSource;

class TTrace {
public:
    // Reads the counter from source (null: the system clock); the frequency is the one
    // QueryClockFrequency stored, so both must name the same clock.
    explicit TTrace(ClockSource* source = nullptr) : source_(source) {}

    bool Run() const { return run_; }
    // The check box "Run": becoming ticked empties the text.
    void SetRun(bool run);

    const std::string& Text() const { return text_; }
    int64_t StartReading() const { return start_; }
    int64_t EndReading() const { return end_; }

    // Start of a pass: empties the text while Run is ticked, stores the start reading.
    void BeginTrace();
    // While Run is ticked: "<ms padded with 0 to 16 characters> ms <text>\r\n".
    void TraceLine(const std::string& text);
    // End of a pass: stores the end reading and sets StatusText. Returns whether the text differs
    // from the one the last EndTrace returned true for, i.e. whether the memo must be replaced.
    bool EndTrace();

    // "processing time = <duration> ms", whether or not Run is ticked.
    const std::string& StatusText() const { return status_; }
    double DurationMs() const;

    // Counter readings in milliseconds; 0 without a counter frequency.
    static double ToMilliseconds(int64_t reading);
    // General decimal form with up to 15 significant digits, "." as the decimal point.
    static std::string FormatNumber(double value);

private:
    int64_t ReadCounter();

    ClockSource* source_;
    bool run_ = false;
    std::string text_;
    std::string shown_;
    std::string status_;
    int64_t start_ = 0;
    int64_t end_ = 0;
};

} // namespace fw
