/*
 * Reading a text file that lies beside the library itself ("<own path><suffix>"), so tests can
 * copy one build under several names and give each copy its own behaviour.
 * On POSIX, define _GNU_SOURCE before the first include of the source file (dladdr).
 */
#ifndef FWTEST_SIDECAR_H
#define FWTEST_SIDECAR_H

#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#  include <windows.h>
#else
#  if !defined(_GNU_SOURCE)
#    error "define _GNU_SOURCE before the first include"
#  endif
#  include <dlfcn.h>
#endif

/* The full path of the library this code was linked into, or 0 when it cannot be told. */
static inline int sidecar_own_path(char *path, size_t size) {
#if defined(_WIN32)
    HMODULE module = NULL;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCSTR)(void *)&sidecar_own_path, &module))
        return 0;
    DWORD n = GetModuleFileNameA(module, path, (DWORD)size);
    return n > 0 && n < size;
#else
    Dl_info info;
    if (!dladdr((void *)&sidecar_own_path, &info) || !info.dli_fname) return 0;
    size_t n = strlen(info.dli_fname);
    if (n + 1 > size) return 0;
    memcpy(path, info.dli_fname, n + 1);
    return 1;
#endif
}

/* Reads at most size bytes of "<own path><suffix>" into buffer, without a terminator.
   Returns the count, or -1 when there is no such file. */
static inline int sidecar_read(const char *suffix, char *buffer, int size) {
    char path[4096];
    if (!sidecar_own_path(path, sizeof path - strlen(suffix))) return -1;
    strcat(path, suffix);
    FILE *file = fopen(path, "rb");
    if (!file) return -1;
    size_t n = size > 0 ? fread(buffer, 1, (size_t)size, file) : 0;
    fclose(file);
    return (int)n;
}

#endif /* FWTEST_SIDECAR_H */
