// What every live module shares: the menu entry, the record, the settings fields and their
// "key=value;key=value" text, and the millisecond clock the pass reads. Each module stays a
// library of its own; these helpers are compiled into each.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#if defined(_WIN32)
#include <windows.h>
#endif

#include "fw_plugin.h"

namespace live {

constexpr int Full = 5119;

// The record with the default layout; Create<T> sets HasSettings when there is a view.
inline void FillRecord(TModuleRecord& rec, void* panel, const char* name, int32_t inputs, const char* inputNames,
                       int32_t outputs, const char* outputNames, void* data) {
    fw_fill_record(&rec, panel, name, inputs, inputNames, outputs, outputNames, data, 0);
}

// Every sample at the level, kept within 0..5119.
inline void Fill(FwValue* values, int level) {
    fw_fill_values(values, static_cast<FwValue>(level < 0 ? 0 : level > Full ? Full : level));
}

// The rounded mean of an array: the level its pin shows.
inline int LevelOf(const FwValue* values) { return fw_mean_level(values); }

// Whether pin n (from 1) is linked in an InputLinks / OutputLinks text: "1|" linked, "|" not.
inline bool PinLinked(const char* links, int n) {
    if (!links) return false;
    int pin = 1;
    for (const char* c = links; *c; ++c) {
        if (*c == '|') {
            if (++pin > n) return false;
        } else if (pin == n && *c == '1') {
            return true;
        }
    }
    return false;
}

// ---- settings

// One setting: an integer between low and high, written with a number of decimals (120.00),
// or, when names is given, as one of the names (names[value - low]).
struct Field {
    const char* key = "";
    const char* label = "";  // the view's caption
    int32_t* value = nullptr;
    int32_t low = 0, high = 0, fallback = 0;
    int decimals = 0;
    const char* unit = "";   // the view's suffix, " ms"
    const char* const* names = nullptr;
    int32_t step = 1;        // the view's small step, in stored units
};

// Reads "key=value;..." into the fields. A field that is absent, unknown text or out of range
// gets its default when defaults is set and keeps its value otherwise; unknown keys are ignored.
inline bool ParseNumber(const char* text, size_t length, int decimals, int64_t& number) {
    size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t whole = 0;
    size_t digits = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        if (whole < 1000000000000LL) whole = whole * 10 + (text[i] - '0');
    int64_t fraction = 0;
    int fractionDigits = 0;
    if (i < length && text[i] == '.' && decimals > 0) {
        for (++i; i < length && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
            if (fractionDigits < decimals) {
                fraction = fraction * 10 + (text[i] - '0');
                ++fractionDigits;
            }
    }
    if (i != length || digits == 0) return false;
    for (; fractionDigits < decimals; ++fractionDigits) fraction *= 10;
    int64_t scale = 1;
    for (int d = 0; d < decimals; ++d) scale *= 10;
    number = whole * scale + fraction;
    if (negative) number = -number;
    return true;
}

inline bool ParseValue(const Field& field, const char* text, size_t length, int32_t& value) {
    if (field.names) {
        for (int32_t v = field.low; v <= field.high; ++v) {
            const char* name = field.names[v - field.low];
            if (std::strlen(name) == length && std::strncmp(name, text, length) == 0) {
                value = v;
                return true;
            }
        }
        return false;
    }
    int64_t number = 0;
    if (!ParseNumber(text, length, field.decimals, number) || number < field.low || number > field.high) return false;
    value = static_cast<int32_t>(number);
    return true;
}

template <size_t N> void ReadFields(Field (&fields)[N], const char* text, bool defaults) {
    if (defaults)
        for (Field& f : fields) *f.value = f.fallback;
    if (!text) return;
    const char* c = text;
    while (*c) {
        const char* end = c;
        while (*end && *end != ';') ++end;
        const char* equals = static_cast<const char*>(std::memchr(c, '=', static_cast<size_t>(end - c)));
        if (equals) {
            size_t keyLength = static_cast<size_t>(equals - c);
            for (Field& f : fields) {
                if (std::strlen(f.key) != keyLength || std::strncmp(f.key, c, keyLength) != 0) continue;
                int32_t value = 0;
                if (ParseValue(f, equals + 1, static_cast<size_t>(end - equals - 1), value)) *f.value = value;
                break;
            }
        }
        c = *end ? end + 1 : end;
    }
}

// The value as the settings text writes it.
inline int FormatValue(const Field& f, int32_t value, char* out, size_t size) {
    if (f.names && value >= f.low && value <= f.high) return std::snprintf(out, size, "%s", f.names[value - f.low]);
    if (f.decimals == 0) return std::snprintf(out, size, "%ld", static_cast<long>(value));
    long scale = 1;
    for (int d = 0; d < f.decimals; ++d) scale *= 10;
    long magnitude = value < 0 ? -static_cast<long>(value) : value;
    return std::snprintf(out, size, "%s%ld.%0*ld", value < 0 ? "-" : "", magnitude / scale, f.decimals,
                         magnitude % scale);
}

template <size_t N> int32_t WriteFields(const Field (&fields)[N], char* buffer, int32_t size) {
    int32_t n = 0;
    for (size_t i = 0; i < N; ++i) {
        char item[96];
        char number[32];
        FormatValue(fields[i], *fields[i].value, number, sizeof number);
        int length = std::snprintf(item, sizeof item, "%s%s=%s", i ? ";" : "", fields[i].key, number);
        if (length < 0 || n + length > size) break;
        std::memcpy(buffer + n, item, static_cast<size_t>(length));
        n += length;
    }
    return n;
}

// ---- time

// Milliseconds of a steady clock, read in action(). The coarse monotonic clock is served by the
// kernel from a page it shares with the process (no system call, no lock) at the resolution of
// the scheduler tick, a few milliseconds: finer than the pass. One clock per library; tests
// set it by hand through the seam below.
class Clock {
public:
    static Clock& Of();
    int64_t Now() const {
        if (manual_.load(std::memory_order_relaxed)) return now_.load(std::memory_order_relaxed);
#if defined(_WIN32)
        return static_cast<int64_t>(GetTickCount64());
#elif defined(CLOCK_MONOTONIC_COARSE)
        timespec t;
        clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
        return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
#else
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
#endif
    }
    // The test seam: from now on the time is what the test sets.
    void SetManual(int64_t ms) {
        now_.store(ms, std::memory_order_relaxed);
        manual_.store(true, std::memory_order_relaxed);
    }

private:
    std::atomic<bool> manual_{false};
    std::atomic<int64_t> now_{0};
};

// Constant-initialised: no guard to pass on the way to the time.
inline Clock libraryClock;
inline Clock& Clock::Of() { return libraryClock; }
inline int64_t Now() { return libraryClock.Now(); }

// Where a cycle stands that runs at a rate: rate / unit cycles a millisecond. Counted from an
// anchor in whole milliseconds, so it neither drifts nor misses the turn of a cycle; a new rate
// goes on from where the cycle stood.
class Cycle {
public:
    explicit Cycle(int64_t unit) : unit_(unit) {}
    // Moves on to now at the given rate.
    void Update(int64_t now, int64_t rate) {
        if (!started_ || now < anchor_) {
            started_ = true;
            Restart(now, rate);
        } else if (rate != rate_) {
            Measure(now);
            baseWhole_ = whole_;
            baseFraction_ = fraction_;
            anchor_ = now;
            rate_ = rate;
        }
        Measure(now);
    }
    // The cycle begins again at now.
    void Restart(int64_t now, int64_t rate) {
        started_ = true;
        anchor_ = now;
        rate_ = rate;
        baseWhole_ = 0;
        baseFraction_ = 0;
        whole_ = 0;
        fraction_ = 0;
    }
    int64_t Whole() const { return whole_; }     // cycles completed at the last update
    double Fraction() const { return fraction_; } // 0 <= fraction < 1

private:
    void Measure(int64_t now) {
        int64_t units = (now - anchor_) * rate_;
        whole_ = baseWhole_ + units / unit_;
        fraction_ = baseFraction_ + static_cast<double>(units % unit_) / static_cast<double>(unit_);
        if (fraction_ >= 1) {
            fraction_ -= 1;
            ++whole_;
        }
    }
    int64_t unit_;
    int64_t anchor_ = 0, rate_ = 0, baseWhole_ = 0, whole_ = 0;
    double baseFraction_ = 0, fraction_ = 0;
    bool started_ = false;
};

// A small random number generator for the pass (xorshift32).
inline uint32_t NextRandom(uint32_t& state) {
    if (state == 0) state = 2463534242u;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace live

// Every library exports this beside the module interface: tests set the library's time with it.
#define LIVE_CLOCK_SEAM \
    FW_EXPORT void FW_CALL fwlive_set_time(int64_t ms) { live::Clock::Of().SetManual(ms); }
