// Shared by the gateway tests: load a module built for the embedded host and
// check the outcome of calls.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "mexhost.hpp"

inline volkit::Module load_module(const std::string& name) {
    return volkit::Module(volkit::module_path(MEX_MODULE_DIR, name));
}

// The module of this name, loaded on first use and kept for the whole test
// program, as a host keeps its modules. Safe to call from several threads.
inline const volkit::Module& cached_module(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, volkit::Module> modules;  // nodes never move
    const std::lock_guard<std::mutex> lock(mutex);
    auto found = modules.find(name);
    if (found == modules.end()) found = modules.emplace(name, load_module(name)).first;
    return found->second;
}

// The call failed with exactly this identifier and message.
inline void expect_error(const volkit::CallResult& result, const std::string& identifier, const std::string& message) {
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.identifier, identifier);
    EXPECT_EQ(result.message, message);
    EXPECT_TRUE(result.outputs.empty());
}

// The call succeeded; its outputs are returned.
inline const std::vector<volkit::Array>& expect_success(const volkit::CallResult& result) {
    EXPECT_FALSE(result.failed) << result.identifier << ": " << result.message;
    return result.outputs;
}

// The same for a call's temporary result: the outputs are moved out, so no
// reference to the expired result can be kept.
inline std::vector<volkit::Array> expect_success(volkit::CallResult&& result) {
    expect_success(static_cast<const volkit::CallResult&>(result));
    return std::move(result.outputs);
}

// One call that must fail, for tables of error cases.
struct ErrorCase {
    int nlhs;
    std::vector<volkit::Array> inputs;
    std::string identifier;
    std::string message;
};

// Every case fails with its identifier and message, and the failures leak nothing.
inline void expect_errors(const volkit::Module& module, const std::vector<ErrorCase>& cases) {
    const size_t before = volkit::live_allocations();
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.message);
        expect_error(module.call(c.nlhs, c.inputs), c.identifier, c.message);
    }
    EXPECT_EQ(volkit::live_allocations(), before);
}
