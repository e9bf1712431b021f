// The deletion test: 14 templates on a neighbourhood in reference
// orientation, which delete towards +j (position 16) and -k (position 12).
// The thinning driver decides with tables generated from this test
// (tools/template_tables_gen.cpp); the reference driver and the byte form
// MatchesATemplate use it directly.
//
// Where they come from: the 12-subiteration parallel thinning algorithm of
// K. Palágyi and A. Kuba (Graphical Models and Image Processing, 1999). Each
// subiteration deletes border points towards one pair of face directions;
// the algorithm states 14 deletion templates for one reference pair and
// obtains the other eleven sets by reflecting and rotating them. Here the
// templates are written once, for the pair (+j, -k) in this toolkit's
// numbering p = 9i + 3j + k, and orientation.cpp turns each neighbourhood
// instead of the templates. Not installed.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace volkit {

// A 3x3x3 neighbourhood packed one bit per position p = 9i + 3j + k (bit p
// set when the position is object). The centre is bit 13.
using NeighborhoodBits = uint32_t;

namespace templates {

constexpr NeighborhoodBits bits_of(std::initializer_list<int> positions) {
    NeighborhoodBits bits = 0;
    for (int p : positions) bits |= NeighborhoodBits{1} << p;
    return bits;
}

constexpr bool exactly_one(NeighborhoodBits n, int a, int b) { return ((n >> a) ^ (n >> b)) & 1; }
constexpr bool both(NeighborhoodBits n, int a, int b) { return (n >> a) & (n >> b) & 1; }

// Templates 1 to 3: a whole reference plane background, with one more object
// point required so that line end points stay.
constexpr NeighborhoodBits kT1Object = bits_of({13, 10});
constexpr NeighborhoodBits kT1Background = bits_of({6, 7, 8, 15, 16, 17, 24, 25, 26});
constexpr NeighborhoodBits kT1Any = bits_of({0, 1, 2, 3, 4, 5, 9, 11, 12, 14, 18, 19, 20, 21, 22, 23});
constexpr NeighborhoodBits kT2Object = bits_of({13, 14});
constexpr NeighborhoodBits kT2Background = bits_of({0, 3, 6, 9, 12, 15, 18, 21, 24});
constexpr NeighborhoodBits kT2Any = bits_of({1, 2, 4, 5, 7, 8, 10, 11, 16, 17, 19, 20, 22, 23, 25, 26});
constexpr NeighborhoodBits kT3Object = bits_of({13, 11});
constexpr NeighborhoodBits kT3Background = bits_of({0, 3, 6, 7, 8, 9, 12, 15, 16, 17, 18, 21, 24, 25, 26});
constexpr NeighborhoodBits kT3Any = bits_of({1, 2, 4, 5, 19, 20, 22, 23});

// Templates 4 to 10 share a core and differ in the states of the i = 0 and
// i = 2 sides.
constexpr NeighborhoodBits kSideObject = bits_of({13, 10, 14});
constexpr NeighborhoodBits kSideBackground = bits_of({12, 15, 16});

enum Side : unsigned { kClear = 1, kBridged = 2, kFace = 4 };

// The states (a set of Side bits) that one side satisfies: corner, the two
// edge positions and the face neighbour of that side.
constexpr unsigned side_states(NeighborhoodBits n, int corner, int edge_a, int edge_b, int face) {
    const unsigned corner_object = (n >> corner) & 1;
    const unsigned clear = (corner_object ^ 1) & !both(n, edge_a, edge_b);
    const unsigned bridged = corner_object & exactly_one(n, edge_a, edge_b);
    return clear * kClear | bridged * kBridged | ((n >> face) & 1) * kFace;
}

// Templates 11 to 14: edge neighbour 11 with one of 19, 1, 23, 5.
struct EdgeTemplate {
    NeighborhoodBits object, background;
};
constexpr EdgeTemplate kEdgeTemplates[4] = {
    {bits_of({13, 11, 19}), bits_of({0, 3, 6, 7, 8, 9, 12, 15, 16, 17, 24, 25, 26})},
    {bits_of({13, 11, 1}), bits_of({6, 7, 8, 9, 12, 15, 16, 17, 18, 21, 24, 25, 26})},
    {bits_of({13, 11, 23}), bits_of({0, 3, 6, 7, 8, 9, 12, 15, 16, 17, 18, 21, 24})},
    {bits_of({13, 11, 5}), bits_of({0, 3, 6, 9, 12, 15, 16, 17, 18, 21, 24, 25, 26})},
};

// True when every `object` position is object and every `background`
// position background.
constexpr bool fits(NeighborhoodBits n, NeighborhoodBits object, NeighborhoodBits background) {
    return (n & (object | background)) == object;
}

// The pairs of states (low side, high side) that templates 4 to 10 accept,
// bit 8 * low + high for each pair of single states: (clear, clear), (clear,
// bridged), (bridged, clear), (clear, face), (face, clear), (bridged, face),
// (face, bridged). A side may satisfy several states; the pair of state
// sets is accepted when any pair of its members is.
constexpr uint64_t accepted_side_pairs() {
    constexpr unsigned kPairs[7][2] = {{kClear, kClear}, {kClear, kBridged}, {kBridged, kClear}, {kClear, kFace},
                                       {kFace, kClear},  {kBridged, kFace},  {kFace, kBridged}};
    uint64_t accepted = 0;
    for (unsigned low = 0; low < 8; ++low)
        for (unsigned high = 0; high < 8; ++high)
            for (const auto& pair : kPairs)
                if ((low & pair[0]) && (high & pair[1])) accepted |= uint64_t{1} << (8 * low + high);
    return accepted;
}
constexpr uint64_t kAcceptedSidePairs = accepted_side_pairs();

}  // namespace templates

// True when a voxel whose neighbourhood, in reference orientation, is
// `bits` may be deleted: the centre is object and one of the 14 templates
// matches. Only bits 0..26 are read. Every template is evaluated and the
// outcomes combined with bit operations, not branches: which template
// matches is different from one candidate to the next, so branches on it
// are mispredicted often.
inline bool matches_template_bits(NeighborhoodBits n) {
    using namespace templates;
    // Every template needs the centre object and 12 or 16 background.
    const bool core = ((n >> 13) & 1) & !both(n, 12, 16);
    const bool plane = (fits(n, kT1Object, kT1Background) & ((n & kT1Any) != 0)) |
                       (fits(n, kT2Object, kT2Background) & ((n & kT2Any) != 0)) |
                       (fits(n, kT3Object, kT3Background) & ((n & kT3Any) != 0));
    const unsigned low = side_states(n, 6, 3, 7, 4);
    const unsigned high = side_states(n, 24, 21, 25, 22);
    const bool sides = fits(n, kSideObject, kSideBackground) & ((kAcceptedSidePairs >> (8 * low + high)) & 1);
    bool edge = false;
    for (const EdgeTemplate& t : kEdgeTemplates) edge |= fits(n, t.object, t.background);
    return core & (plane | sides | edge);
}

}  // namespace volkit
