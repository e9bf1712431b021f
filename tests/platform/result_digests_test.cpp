// Same bits on every platform: each module's outputs for fixed inputs are
// hashed bit for bit and compared with the digests in result_digests.txt,
// generated once on Linux x86-64. Any target that differs in one bit of one
// output fails, unless the table marks that case as expected to differ, with
// the reason (results that still depend on the platform's libm).
//
// Regenerate the table (after a deliberate change of results), on x86-64:
//   VOLKIT_WRITE_DIGESTS=tests/platform/result_digests.txt build/release/tests/result_digests_tests
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "float_bits.hpp"
#include "module_test.hpp"
#ifdef WITH_TIFF_STACK_DIMS
#include "tiff_stacks.hpp"
#endif

using volkit::Array;

namespace {

// Inputs from a fixed integer sequence (splitmix64), so no libm and no
// platform's random generator is involved.
class Sequence {
public:
    explicit Sequence(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform on [low, high), from 53 random bits: exact on every platform.
    double uniform(double low, double high) {
        return low + (high - low) * (static_cast<double>(next() >> 11) * 0x1.0p-53);
    }
    std::vector<double> uniforms(size_t count, double low, double high) {
        std::vector<double> values(count);
        for (double& v : values) v = uniform(low, high);
        return values;
    }

private:
    uint64_t state_;
};

Array matrix(size_t m, size_t n, Sequence& sequence, double low, double high) {
    return Array::matrix(m, n, sequence.uniforms(m * n, low, high));
}

// FNV-1a over class, dimensions and every element's bits, each element fed
// least significant byte first whatever the platform's byte order.
class Digest {
public:
    void add(uint64_t value, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) {
            hash_ = (hash_ ^ ((value >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
        }
    }
    void add(const Array& array) {
        add(static_cast<uint64_t>(array.class_id()), 4);
        for (size_t d : array.dims()) add(d, 8);
        const auto* bytes = array.data<unsigned char>();
        const size_t size = mxGetElementSize(array.get());
        for (size_t i = 0; i < array.numel(); ++i) {
            uint64_t element = 0;
            switch (size) {
                case 1: element = bytes[i]; break;
                case 2: { uint16_t e; std::memcpy(&e, bytes + 2 * i, 2); element = e; break; }
                case 4: { uint32_t e; std::memcpy(&e, bytes + 4 * i, 4); element = e; break; }
                default: std::memcpy(&element, bytes + 8 * i, 8); break;
            }
            add(element, size);
        }
    }
    std::string hex() const {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
        return text;
    }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

struct Case {
    std::string name;  // function/input
    std::string function;
    int nlhs;
    std::vector<Array> inputs;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    Sequence s(20240611);

    // A blocky random volume with holes, and a solid box.
    std::vector<size_t> dims{14, 12, 10};
    Array volume = Array::numeric(mxLOGICAL_CLASS, dims);
    auto* voxels = volume.data<unsigned char>();
    for (size_t i = 0; i < volume.numel(); ++i) voxels[i] = s.next() % 100 < 70;
    all.push_back({"thin_volume/random", "thin_volume", 1, {volume}});
    Array box = Array::numeric(mxLOGICAL_CLASS, dims);
    for (size_t k = 2; k < 8; ++k)
        for (size_t j = 2; j < 10; ++j)
            for (size_t i = 1; i < 13; ++i) box.data<unsigned char>()[i + 14 * (j + 12 * k)] = 1;
    all.push_back({"thin_volume/box", "thin_volume", 1, {box}});

    // Roughly normal samples (sums of twelve uniforms), sorted; every test case.
    std::vector<double> sample(120);
    for (double& x : sample) {
        x = -6.0;
        for (int k = 0; k < 12; ++k) x += s.uniform(0.0, 1.0);
    }
    std::sort(sample.begin(), sample.end());
    for (int ad_case = 0; ad_case <= 4; ++ad_case) {
        for (const auto& [alpha, label] : {std::pair<double, const char*>{0.25, "0.25"}, {0.01, "0.01"}}) {
            all.push_back({"normality_check/case" + std::to_string(ad_case) + "_alpha" + label,
                           "normality_check", 1,
                           {Array::column(sample), Array::scalar(0.05), Array::scalar(0.98), Array::scalar(alpha),
                            Array::scalar(ad_case)}});
        }
    }

    // Samples near the centre and far out (exponents down to underflow).
    const size_t m = 301;
    for (const auto& range : {std::pair<const char*, double>{"near", 3.0}, {"far", 40.0}}) {
        const Array x = matrix(m, 1, s, -range.second, range.second);
        const Array y = matrix(m, 1, s, -range.second, range.second);
        const Array z = matrix(m, 1, s, -range.second, range.second);
        const Array c = Array::row({0.125, -0.3, 0.7});
        for (const char* function : {"gauss3_eval", "gauss3_eval_approx"}) {
            all.push_back({std::string(function) + "/" + range.first, function, 1,
                           {x, y, z, c, Array::scalar(1.3), Array::scalar(2.1)}});
        }
    }

    std::vector<Array> derivs;
    for (int k = 0; k < 5; ++k) derivs.push_back(matrix(m, 1, s, -2.0, 2.0));
    derivs.push_back(Array::scalar(1.3));
    derivs.push_back(Array::scalar(2.1));
    all.push_back({"accum_derivs3/random", "accum_derivs3", 2, derivs});

    std::vector<Array> blocks;
    for (int k = 0; k < 4; ++k) blocks.push_back(matrix(53, 6, s, -1.5, 1.5));
    all.push_back({"pair_blocks3/random", "pair_blocks3", 1, blocks});

    all.push_back({"pairwise_offsets/random", "pairwise_offsets", 2,
                   {matrix(37, 2, s, -1e3, 1e3), matrix(23, 2, s, -1e-3, 1e-3)}});

    std::vector<double> with_nans = s.uniforms(1000, -5.0, 5.0);
    for (size_t i = 0; i < with_nans.size(); i += 7) with_nans[i] = kNaN;
    all.push_back({"fill_nan/double", "fill_nan", 1, {Array::matrix(40, 25, with_nans), Array::scalar(2.5)}});
    Array singles = Array::numeric(mxSINGLE_CLASS, {40, 25});
    for (size_t i = 0; i < with_nans.size(); ++i) singles.data<float>()[i] = static_cast<float>(with_nans[i]);
    all.push_back({"fill_nan/single", "fill_nan", 1, {singles, Array::scalar(-1.0)}});
    return all;
}

#ifdef WITH_TIFF_STACK_DIMS
// Stacks written here with the platform's libtiff: a big-endian BigTIFF one
// whose directories are counted, and one whose ImageJ count stands instead.
void append_tiff_cases(const tiff_fixtures::TempDir& dir, std::vector<Case>& all) {
    tiff_fixtures::Stack counted{9, 7, 5};
    counted.mode = "w8b";
    tiff_fixtures::Stack imagej{2, 3, 4};
    imagej.description = "ImageJ=1.54f\nimages=120\nslices=120\n";
    for (const auto& [name, stack] :
         {std::pair<const char*, tiff_fixtures::Stack>{"counted", counted}, {"imagej", imagej}}) {
        const std::string path = dir.stack(std::string(name) + ".tif", stack);
        all.push_back({std::string("tiff_stack_dims/") + name, "tiff_stack_dims", 1, {Array::char_row(path)}});
    }
}
#endif

struct Stored {
    std::string digest;
    std::string differs;  // why this case may differ between platforms; empty when it must not
};

// Lines "name digest [differs: reason]"; # starts a comment.
std::map<std::string, Stored> read_table(const std::string& path) {
    std::map<std::string, Stored> table;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        Stored stored;
        fields >> name >> stored.digest;
        std::getline(fields >> std::ws, stored.differs);
        const std::string marker = "differs: ";
        if (stored.differs.rfind(marker, 0) == 0) stored.differs.erase(0, marker.size());
        table[name] = stored;
    }
    return table;
}

}  // namespace

TEST(ResultDigests, EveryModuleGivesTheStoredBits) {
    std::map<std::string, std::string> computed;
    std::vector<Case> all = cases();
#ifdef WITH_TIFF_STACK_DIMS
    const tiff_fixtures::TempDir dir;
    append_tiff_cases(dir, all);
#endif
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        const auto outputs = expect_success(cached_module(c.function).call(c.nlhs, c.inputs));
        Digest digest;
        for (const Array& output : outputs) digest.add(output);
        computed[c.name] = digest.hex();
    }

    if (const char* path = std::getenv("VOLKIT_WRITE_DIGESTS")) {
        const auto stored = read_table(path);  // keeps the reasons already given
        std::ofstream out(path);
        out << "# Digests of every module's outputs for the inputs of result_digests_test.cpp,\n"
               "# generated on Linux x86-64. \"differs: reason\" marks a case whose bits\n"
               "# may differ between platforms.\n";
        for (const auto& [name, digest] : computed) {
            out << name << ' ' << digest;
            const auto found = stored.find(name);
            if (found != stored.end() && !found->second.differs.empty()) out << " differs: " << found->second.differs;
            out << '\n';
        }
        GTEST_SKIP() << "wrote " << path;
    }

    const auto table = read_table(DIGEST_TABLE);
    ASSERT_FALSE(table.empty()) << "cannot read " << DIGEST_TABLE;
    for (const auto& [name, digest] : computed) {
        const auto found = table.find(name);
        if (found == table.end()) {
            ADD_FAILURE() << name << " has no stored digest";
        } else if (found->second.digest != digest) {
            if (found->second.differs.empty()) {
                ADD_FAILURE() << name << ": digest " << digest << ", stored " << found->second.digest;
            } else {
                std::printf("%s: differs here as expected (%s)\n", name.c_str(), found->second.differs.c_str());
            }
        }
    }
}
