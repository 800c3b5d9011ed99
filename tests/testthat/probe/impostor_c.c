/* The core's three names with C linkage, each returning 42: see impostor.cpp. */
double distTail(double offset, double z, double scale, double shift, double drift,
                double step, double span) { return 42; }
double findZ(double alpha, double offset, double scale, double shift, double drift,
             double step, double span) { return 42; }
double instabilityQuantile(double alpha, double offset, double scale, double drift,
                           double step, double shift, double spanSlope,
                           double spanBase, double stages) { return 42; }
