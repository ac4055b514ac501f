/* A source that misbehaves as its settings ask, written in C++ so that it can throw. No menu
   item: desktops place it by file name. Settings, besides level and tag:
     throw=<call>     that export throws (action, open, save, keyboard, destroy)
     what=<type>      runtime (std::runtime_error, the default), logic (std::logic_error) or
                      int (an int, no std::exception)
     after=N          the fault of action begins at its N-th call (default 1)
     sleep=MS         the N-th action sleeps MS milliseconds once
     crash=1          the N-th action writes through a null pointer */
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

#include "testmodule.h"

namespace {

struct FaultModule {
    TestModule base; // first: the record's address is the module's
    int actions;
};

FaultModule *fault_of(TModuleRecord *rec) { return reinterpret_cast<FaultModule *>(rec); }

bool asks(const TestModule *m, const char *call) {
    size_t length = 0;
    const char *value = tm_setting(m->settings, "throw", &length);
    return value && length == strlen(call) && strncmp(value, call, length) == 0;
}

void fail(const TestModule *m, const char *call) {
    size_t length = 0;
    const char *what = tm_setting(m->settings, "what", &length);
    std::string type = what ? std::string(what, length) : "runtime";
    tm_log(m, "throw %s %s", call, type.c_str());
    if (type == "int") throw 42;
    if (type == "logic") throw std::logic_error(std::string("test fault in ") + call);
    throw std::runtime_error(std::string("test fault in ") + call);
}

void fail_if_asked(const TestModule *m, const char *call) {
    if (asks(m, call)) fail(m, call);
}

// A real fault of the processor, which a sanitizer build must not catch first.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((no_sanitize("undefined")))
#endif
void crash() {
    *static_cast<volatile int *>(nullptr) = 1;
}

} // namespace

FW_EXPORT int32_t FW_CALL init(char *buffer, int32_t size) { return tm_init("", buffer, size); }

FW_EXPORT TModuleRecord *FW_CALL create(void *panel) {
    TestModule *m = tm_create(sizeof(FaultModule), panel, "Fault Source", 0, 1, "", "out|");
    return m ? &m->rec : NULL;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) {
    bool throws = asks(tm_of(rec), "destroy");
    tm_destroy(rec);
    if (throws) throw std::runtime_error("test fault in destroy");
}

FW_EXPORT uint8_t FW_CALL action(TModuleRecord *rec, int32_t input, int32_t output, const char *linkedInputs,
                                 const char *linkedOutputs, FwValue *values) {
    FaultModule *f = fault_of(rec);
    TestModule *m = &f->base;
    const int call = ++f->actions, after = tm_setting_int(m->settings, "after", 1);
    tm_fill(values, m->level);
    tm_log_action(m, input, output, linkedInputs, linkedOutputs, values);
    if (call == after) {
        int sleep = tm_setting_int(m->settings, "sleep", 0);
        if (sleep > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleep));
        if (tm_setting_int(m->settings, "crash", 0) == 1) crash();
    }
    if (call >= after) fail_if_asked(m, "action");
    return 1;
}

FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) {
    tm_open(rec, settings);
    fail_if_asked(tm_of(rec), "open");
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {
    int32_t n = tm_save_settings(rec, buffer, size);
    fail_if_asked(tm_of(rec), "save");
    return n;
}

FW_EXPORT void FW_CALL keyboard(TModuleRecord *rec, uint32_t key, int32_t keyData) {
    tm_log(tm_of(rec), "keyboard %u %d", (unsigned)key, (int)keyData);
    fail_if_asked(tm_of(rec), "keyboard");
}

FW_EXPORT void FW_CALL finish(void) { tm_finish(); }

static_assert(std::is_same_v<decltype(&init), FwInitFn>);
static_assert(std::is_same_v<decltype(&create), FwCreateFn>);
static_assert(std::is_same_v<decltype(&destroy), FwDestroyFn>);
static_assert(std::is_same_v<decltype(&action), FwActionFn>);
static_assert(std::is_same_v<decltype(&open), FwOpenFn>);
static_assert(std::is_same_v<decltype(&save), FwSaveFn>);
static_assert(std::is_same_v<decltype(&keyboard), FwKeyboardFn>);
static_assert(std::is_same_v<decltype(&finish), FwFinishFn>);
