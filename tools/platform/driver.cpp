// Runs one function over cases read from standard input and writes each
// result to standard output; the argument names the function:
//   driver NAME      a core function of quorvane_core_functions.h's list, as many
//                    doubles a case as it takes
//   driver exp       1 double a case: this platform's exp
//   driver names     prints the list, a function a line: name, arity
// Doubles travel as 8 little-endian bytes whatever the target's byte order,
// so that signed zeros and NaN payloads cross exactly. Each result is
// flushed: a run stopped by the time limit shows which case did not end.
// Built with QUORVANE_X87_PRECISION=53 or 64 on x86, it first sets the x87
// unit's precision control, which an exp() written for the x87 unit obeys.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "../../inst/testing/quorvane_core_functions.h"
#include "../../inst/include/quorvane_types.h"

typedef double (*fn7)(double, double, double, double, double, double, double);
typedef double (*fn9)(double, double, double, double, double, double, double, double, double);
template <int arity> struct CoreType;
template <> struct CoreType<7> { typedef fn7 type; };
template <> struct CoreType<9> { typedef fn9 type; };

// The list's arities must be the declarations' own.
#define QUORVANE_ARITY(f, arity, symbol)                                             \
    static_assert(std::is_same<decltype(&f), CoreType<arity>::type>::value,          \
                  #f " does not take " #arity " doubles");
QUORVANE_CORE_FUNCTIONS(QUORVANE_ARITY)
#undef QUORVANE_ARITY

// In a look-up build nothing is linked in, so the core is not named.
#if defined(QUORVANE_LOOKUP)
#define QUORVANE_LINKED(f) nullptr
#else
#define QUORVANE_LINKED(f) reinterpret_cast<void*>(&f)
#endif
struct Core { const char* name; int arity; void* linked; };
static const Core core[] = {
#define QUORVANE_ENTRY(f, arity, symbol) {#f, arity, QUORVANE_LINKED(f)},
    QUORVANE_CORE_FUNCTIONS(QUORVANE_ENTRY)
#undef QUORVANE_ENTRY
};

// The address of a core function: the one linked in, or, built with
// QUORVANE_LOOKUP="core.dll" (Windows), the one in that DLL, found by the
// test code's look-up, as the probe finds it in R's library.
static void* coreAddress(const Core& f) {
#if defined(QUORVANE_LOOKUP)
    if (!LoadLibraryA(QUORVANE_LOOKUP)) return nullptr;
    char path[MAX_PATH];
    if (!GetModuleFileNameA(GetModuleHandleA(QUORVANE_LOOKUP), path, MAX_PATH)) return nullptr;
    // the path as R gives it, with forward slashes
    for (char* c = path; *c; ++c) if (*c == '\\') *c = '/';
    return quorvaneCoreFunction(path, f.name);
#else
    return f.linked;
#endif
}

static bool readDouble(double* x) {
    unsigned char b[8];
    if (std::fread(b, 1, 8, stdin) != 8) return false;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
    std::memcpy(x, &bits, sizeof bits);
    return true;
}

static void writeDouble(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(bits >> (8 * i));
    std::fwrite(b, 1, 8, stdout);
}

#if defined(QUORVANE_X87_PRECISION)
static void setX87Precision() {
    unsigned short cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    cw = static_cast<unsigned short>(cw & ~0x300);
    cw = static_cast<unsigned short>(cw | (QUORVANE_X87_PRECISION == 64 ? 0x300 : 0x200));
    __asm__ volatile("fldcw %0" : : "m"(cw));
}
#endif

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (std::strcmp(argv[1], "names") == 0) {
        for (const Core& f : core) std::printf("%s %d\n", f.name, f.arity);
        return 0;
    }
    const bool isExp = std::strcmp(argv[1], "exp") == 0;
    const Core* f = nullptr;
    for (const Core& c : core) if (std::strcmp(argv[1], c.name) == 0) f = &c;
    if (!isExp && !f) return 2;
    const int n = isExp ? 1 : f->arity;
#if defined(_WIN32)
    // the doubles are bytes: no newline translation
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
#if defined(QUORVANE_X87_PRECISION)
    setX87Precision();
#endif
    void* address = isExp ? nullptr : coreAddress(*f);
    if (!isExp && !address) return 4;
    double a[9];
    for (;;) {
        for (int i = 0; i < n; ++i) {
            if (!readDouble(&a[i])) return i == 0 ? 0 : 3;
        }
        double r;
        if (isExp) {
            r = std::exp(a[0]);
        } else if (n == 7) {
            r = reinterpret_cast<fn7>(address)(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
        } else {
            r = reinterpret_cast<fn9>(address)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
        }
        writeDouble(r);
        std::fflush(stdout);
    }
}
