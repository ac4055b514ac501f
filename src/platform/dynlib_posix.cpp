#include "platform/dynlib.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace fw {

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& path, std::string* error) {
    // Local binding: plug-in exports such as open, init and save share their names with C
    // library functions and must not interpose on them (nor on each other).
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* text = dlerror();
            *error = text ? text : "cannot be loaded";
        }
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, path));
}

DynamicLibrary::~DynamicLibrary() { dlclose(handle_); }

bool DynamicLibrary::IsLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
    // dlsym also searches the library's dependencies: without this check a plug-in that lacks
    // "open" would be handed the C library's open().
    void* symbol = dlsym(handle_, name);
    if (!symbol) return nullptr;
    struct link_map* map = nullptr;
    Dl_info info;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map || !dladdr(symbol, &info) ||
        !info.dli_fname || std::strcmp(info.dli_fname, map->l_name) != 0)
        return nullptr;
    return symbol;
}

} // namespace fw
