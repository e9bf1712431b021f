// The deletion test on a neighbourhood of bytes (the test itself is in
// templates.hpp).
#include <cstring>

#include "thinning_internal.hpp"

bool MatchesATemplate(bool (*neighborhood)[3][3]) {
    unsigned char bytes[27];
    std::memcpy(bytes, neighborhood, sizeof bytes);
    volkit::NeighborhoodBits bits = 0;
    for (int p = 0; p < 27; ++p) bits |= volkit::NeighborhoodBits{bytes[p] != 0} << p;
    return volkit::matches_template_bits(bits);
}
