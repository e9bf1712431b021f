// Thinnings running at the same time, in threads of one process, must not
// see each other's state: each uses its own neighbour table and lists.
#pragma once

#include <vector>

#include "thinning_internal.hpp"
#include "volumes.hpp"

struct Job {
    Volume input;
    std::vector<unsigned char> expected;
};

// Volumes for thinnings run at the same time, with their skeletons:
// different shapes, so that a shared offset table would give wrong
// neighbours to one of them.
inline std::vector<Job> concurrent_jobs() {
    std::vector<Job> result;
    for (const Volume& v : {blobs(31, 17, 23, 0.5, 1), tubes(19, 29, 21, 3, 2.0, 2)}) {
        Volume thinned = v;
        volkit::thin_volume_reference(thinned.bytes.data(), thinned.M, thinned.N, thinned.P);
        result.push_back({v, thinned.bytes});
    }
    return result;
}
