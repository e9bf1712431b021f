// The call in progress, which owns what a gateway makes: arrays (outputs
// too, until the host takes them) and mxMalloc blocks, reclaimed when the
// call ends, on every path. Shared by every host.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "array_model.hpp"

namespace volkit::mex_api {

// Thrown by mexErrMsgTxt and mexErrMsgIdAndTxt. Deliberately not derived
// from std::exception, so that a gateway's own handlers never catch it.
struct Abort {
    std::string identifier;
    std::string message;
};

class CallScope {
public:
    CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    // Frees everything the call still owns.
    ~CallScope();

    void add_array(mxArray_tag* array);
    void add_block(void* block);
    // Takes an array out of the call (an output the host keeps, or one the
    // gateway destroys); false when the call does not own it.
    bool remove_array(mxArray_tag* array);
    bool remove_block(void* block);

    std::string printed;  // what mexPrintf wrote, for a host that collects it

private:
    std::vector<mxArray_tag*> arrays_;
    std::vector<void*> blocks_;
};

// The call in progress on this thread, or null.
CallScope* current_call();

// Makes a scope the current call's for its lifetime; a host function that a
// gateway calls may itself call a module, so the previous one comes back.
class ActiveCall {
public:
    explicit ActiveCall(CallScope& scope);
    ~ActiveCall();
    ActiveCall(const ActiveCall&) = delete;
    ActiveCall& operator=(const ActiveCall&) = delete;

private:
    CallScope* previous_;
};

// A new host array: owned by the call in progress, if any, otherwise by
// the caller, who destroys it with destroy_array.
mxArray_tag* adopt_array(std::unique_ptr<mxArray_tag> array);
void destroy_array(mxArray_tag* array) noexcept;

// mxMalloc blocks, counted and owned like arrays.
void* adopt_block(size_t bytes, bool zero);
void free_block(void* block) noexcept;

// Host arrays and memory blocks alive, to check that a call leaks nothing.
size_t live_allocations();

}  // namespace volkit::mex_api
