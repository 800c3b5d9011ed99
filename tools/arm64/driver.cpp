// Reads cases as 64-bit patterns in hexadecimal, one per line:
//   t offset z scale shift drift step span          (distTail)
//   z alpha offset scale shift drift step span      (findZ)
//   q alpha offset scale drift step shift spanSlope spanBase stages
// and writes each result's pattern on its own line. Bit patterns, not
// decimal text, so that signed zeros and NaN survive the trip exactly.
#include <cinttypes>
#include <cstdio>
#include <cstring>

double distTail(double, double, double, double, double, double, double);
double findZ(double, double, double, double, double, double, double);
double instabilityQuantile(double, double, double, double, double, double,
                           double, double, double);

static bool readDouble(double* x) {
    std::uint64_t bits;
    if (std::scanf("%" SCNx64, &bits) != 1) return false;
    std::memcpy(x, &bits, sizeof bits);
    return true;
}

int main() {
    char kind;
    double a[9];
    while (std::scanf(" %c", &kind) == 1) {
        const int n = kind == 'q' ? 9 : 7;
        for (int i = 0; i < n; ++i) {
            if (!readDouble(&a[i])) return 2;
        }
        double r;
        if (kind == 't') {
            r = distTail(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
        } else if (kind == 'z') {
            r = findZ(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
        } else if (kind == 'q') {
            r = instabilityQuantile(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
        } else {
            return 2;
        }
        std::uint64_t bits;
        std::memcpy(&bits, &r, sizeof bits);
        std::printf("%016" PRIx64 "\n", bits);
    }
    return 0;
}
