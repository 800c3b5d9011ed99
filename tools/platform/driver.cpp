// Runs one function over cases read from standard input and writes each
// result to standard output; the argument names the function:
//   driver distTail              7 doubles a case
//   driver findZ                 7 doubles a case
//   driver instabilityQuantile   9 doubles a case
//   driver exp                   1 double a case: this platform's exp
// Doubles travel as 8 little-endian bytes whatever the target's byte order,
// so that signed zeros and NaN payloads cross exactly. Searches flush each
// result: a run stopped by the time limit shows which case did not end.
// Built with QUORVANE_X87_PRECISION=53 or 64 on x86, it first sets the x87
// unit's precision control, which an exp() written for the x87 unit obeys.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "../../inst/include/quorvane_types.h"

// Built with QUORVANE_LOOKUP="core.dll" (Windows), the core comes from that
// DLL through the test probe's own look-up code, as native callers find
// it, instead of from the object linked in.
#if defined(QUORVANE_LOOKUP)
#include "../../tests/testthat/probe/lookup.h"
static decltype(&distTail) coreDistTail;
static decltype(&findZ) coreFindZ;
static decltype(&instabilityQuantile) coreInstabilityQuantile;
static bool bindCore() {
    if (!LoadLibraryA(QUORVANE_LOOKUP)) return false;
    char path[MAX_PATH];
    if (!GetModuleFileNameA(GetModuleHandleA(QUORVANE_LOOKUP), path, MAX_PATH)) return false;
    // the path as R gives it, with forward slashes
    for (char* c = path; *c; ++c) if (*c == '\\') *c = '/';
    coreDistTail = (decltype(&distTail)) coreFunction(path, "distTail");
    coreFindZ = (decltype(&findZ)) coreFunction(path, "findZ");
    coreInstabilityQuantile = (decltype(&instabilityQuantile)) coreFunction(path, "instabilityQuantile");
    return coreDistTail && coreFindZ && coreInstabilityQuantile;
}
#define distTail coreDistTail
#define findZ coreFindZ
#define instabilityQuantile coreInstabilityQuantile
#endif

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

enum Function { DIST_TAIL, FIND_Z, INSTABILITY_QUANTILE, EXP };

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    static const struct { const char* name; Function f; int n; } functions[] = {
        {"distTail", DIST_TAIL, 7}, {"findZ", FIND_Z, 7},
        {"instabilityQuantile", INSTABILITY_QUANTILE, 9}, {"exp", EXP, 1}};
    int k = 0;
    while (k < 4 && std::strcmp(argv[1], functions[k].name) != 0) ++k;
    if (k == 4) return 2;
    const Function f = functions[k].f;
    const int n = functions[k].n;
#if defined(_WIN32)
    // the doubles are bytes: no newline translation
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
#if defined(QUORVANE_X87_PRECISION)
    setX87Precision();
#endif
#if defined(QUORVANE_LOOKUP)
    if (!bindCore()) return 4;
#endif
    double a[9];
    for (;;) {
        for (int i = 0; i < n; ++i) {
            if (!readDouble(&a[i])) return i == 0 ? 0 : 3;
        }
        double r = 0.0;
        switch (f) {
        case DIST_TAIL: r = distTail(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); break;
        case FIND_Z: r = findZ(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); break;
        case INSTABILITY_QUANTILE:
            r = instabilityQuantile(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
            break;
        case EXP: r = std::exp(a[0]); break;
        }
        writeDouble(r);
        if (f == FIND_Z || f == INSTABILITY_QUANTILE) std::fflush(stdout);
    }
}
