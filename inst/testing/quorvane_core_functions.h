/*
 * The package's own test code, not an interface: the one list of the
 * core's functions (quorvane_types.h) and the look-up that finds them in
 * the library R has loaded, by the path that
 * getLoadedDLLs()[["quorvane"]][["path"]] gives. The test probe, the
 * bench and the platform stage's driver include it; tools/lib.sh's
 * core_functions reads the list. Installed under testing/, where the tests
 * read it from the installed package, and outside the include folder.
 *
 * QUORVANE_CORE_FUNCTIONS: each function's name in the source, its number
 * of double arguments, and its symbol. The functions have C++ linkage, as
 * the package has shipped them since 0.2.0, so the symbols are their
 * Itanium C++ ABI names (g++, clang++ and mingw-w64 alike: _Z, the name's
 * length, the name, a d per double).
 */
#ifndef QUORVANE_CORE_FUNCTIONS_H
#define QUORVANE_CORE_FUNCTIONS_H

#include <cstring>
/* windows.h before R's headers, which undefine its TRUE and FALSE */
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#define NOGDI
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#define QUORVANE_CORE_FUNCTIONS(X)                                           \
    X(distTail, 7, "_Z8distTailddddddd")                                     \
    X(findZ, 7, "_Z5findZddddddd")                                           \
    X(instabilityQuantile, 9, "_Z19instabilityQuantileddddddddd")

/* The address of a core function, by its name in the source, in a loaded
 * library, or NULL. The library stays loaded, so the address outlives the
 * handle. */
static inline void *quorvaneCoreFunction(const char *library, const char *name)
{
    static const char *const symbols[][2] = {
#define QUORVANE_SYMBOL(f, arity, symbol) {#f, symbol},
        QUORVANE_CORE_FUNCTIONS(QUORVANE_SYMBOL)
#undef QUORVANE_SYMBOL
    };
    const char *symbol = NULL;
    for (const auto &entry : symbols)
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
