/* The correctly rounded exp, from MPFR, for the platform check.
 *   crexp exp  reads doubles x, writes exp(x) rounded to nearest double
 *   crexp ulp  reads pairs x, y, writes the error of y as exp(x) in units
 *              in the last place of the correctly rounded value
 * Doubles travel as 8 little-endian bytes, as in the platform driver. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <mpfr.h>

static int readDouble(double *x)
{
    unsigned char b[8];
    uint64_t bits = 0;
    if (fread(b, 1, 8, stdin) != 8) return 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
    memcpy(x, &bits, sizeof bits);
    return 1;
}

static void writeDouble(double x)
{
    uint64_t bits;
    unsigned char b[8];
    memcpy(&bits, &x, sizeof bits);
    for (int i = 0; i < 8; ++i) b[i] = (unsigned char) (bits >> (8 * i));
    fwrite(b, 1, 8, stdout);
}

/* exp(x) in double's exponent range, so that overflow, underflow and
 * subnormal results round as a double would. */
static double roundedExp(double x)
{
    mpfr_t y;
    mpfr_init2(y, 53);
    mpfr_set_d(y, x, MPFR_RNDN);
    int inexact = mpfr_exp(y, y, MPFR_RNDN);
    mpfr_subnormalize(y, inexact, MPFR_RNDN);
    double r = mpfr_get_d(y, MPFR_RNDN);
    mpfr_clear(y);
    return r;
}

int main(int argc, char **argv)
{
    if (argc != 2 || (strcmp(argv[1], "exp") != 0 && strcmp(argv[1], "ulp") != 0)) return 2;
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    double x, y;
    mpfr_t exact, diff;
    mpfr_inits2(256, exact, diff, (mpfr_ptr) 0);
    while (readDouble(&x)) {
        if (strcmp(argv[1], "exp") == 0) {
            writeDouble(roundedExp(x));
            continue;
        }
        if (!readDouble(&y)) return 3;
        double cr = roundedExp(x);
        if (cr == y || cr != cr || cr == 0 || cr > 1.7976931348623157e308) {
            writeDouble(cr == y || (cr != cr && y != y) ? 0 : 1.0 / 0.0);
            continue;
        }
        /* ulp of cr: 2^(e - 53) for cr in [2^(e-1), 2^e), at least 2^-1074 */
        mpfr_set_d(diff, cr, MPFR_RNDN);
        long e = mpfr_get_exp(diff) - 53;
        if (e < -1074) e = -1074;
        mpfr_set_d(exact, x, MPFR_RNDN);
        mpfr_exp(exact, exact, MPFR_RNDN);
        mpfr_set_d(diff, y, MPFR_RNDN);
        mpfr_sub(diff, diff, exact, MPFR_RNDN);
        mpfr_abs(diff, diff, MPFR_RNDN);
        mpfr_mul_2si(diff, diff, -e, MPFR_RNDN);
        writeDouble(mpfr_get_d(diff, MPFR_RNDN));
    }
    mpfr_clears(exact, diff, (mpfr_ptr) 0);
    return 0;
}
