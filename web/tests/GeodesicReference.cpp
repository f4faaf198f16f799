// Prints the native build's geodesic distance (GeographicLib, WGS84) for each line "lat1 lon1 lat2 lon2" of
// standard input, so the browser build's distances (GeographicLib's JavaScript port) can be held to them.
#include <GeographicLib/Geodesic.hpp>
#include <cstdio>
#include <iostream>

int main() {
    double lat1, lon1, lat2, lon2;
    while (std::cin >> lat1 >> lon1 >> lat2 >> lon2) {
        double metres = 0;
        GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, metres);
        std::printf("%.9f\n", metres);
    }
    return 0;
}
