/* Finds one of the core's functions in a library this process has already
 * loaded, the way native code that links the package would: the probe and
 * the bench use it. The core's functions have C++ linkage, as the package
 * has shipped them since 0.2.0, so their symbols are their Itanium C++ ABI
 * names (g++, clang++ and mingw-w64 alike: _Z, the name's length, the
 * name, a d per double parameter); this table is the one place they are
 * written. */
#ifndef QUORVANE_PROBE_LOOKUP_H
#define QUORVANE_PROBE_LOOKUP_H

#include <cstring>
/* windows.h before R's headers, which undefine its TRUE and FALSE */
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#define NOGDI
#include <windows.h>
#else
#include <dlfcn.h>
#endif

static const char *const coreSymbols[][2] = {
    {"distTail", "_Z8distTailddddddd"},
    {"findZ", "_Z5findZddddddd"},
    {"instabilityQuantile", "_Z19instabilityQuantileddddddddd"},
};

/* The address of a core function (by its name in the source) in a loaded
 * library, or NULL. The library stays loaded, so the address outlives the
 * handle. */
static void *coreFunction(const char *library, const char *name)
{
    const char *symbol = NULL;
    for (const auto &entry : coreSymbols)
        if (std::strcmp(entry[0], name) == 0) symbol = entry[1];
    if (!symbol) return NULL;
#if defined(_WIN32)
    /* R writes the path with forward slashes; the loader's names have
     * backslashes */
    char path[MAX_PATH];
    size_t i = 0;
    for (; library[i] && i < MAX_PATH - 1; i++)
        path[i] = library[i] == '/' ? '\\' : library[i];
    path[i] = '\0';
    HMODULE handle = GetModuleHandleA(path);
    return handle ? (void *) GetProcAddress(handle, symbol) : NULL;
#else
    void *handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return NULL;
    void *f = dlsym(handle, symbol);
    dlclose(handle); /* the reference that NOLOAD took */
    return f;
#endif
}

#endif
