/*
 * Tracks, per thread, the call in progress, and counts live arrays and blocks across all threads.
 * adopt_array and adopt_block register each new allocation with the active CallScope, if there is
 * one, so that the scope's destructor reclaims whatever the gateway leaves behind. destroy_array
 * and free_block lower the count again. ActiveCall installs a scope for its lifetime and then
 * restores the previous one, so calls can nest.
 */
#include "call_scope.hpp"

#include <algorithm>
#include <atomic>

#include "backend.hpp"

namespace volkit::mex_api {
namespace {

// Shared by every thread, hence atomic. It is raised only after an allocation has been registered,
// so a failed registration leaves it unchanged.
std::atomic<size_t> live_count{0};
thread_local CallScope* active_call = nullptr;

// Removes only the first match, after a linear search; false tells the caller the item was not
// there.
template <class T>
bool erase_one(std::vector<T>& items, T item) {
    const auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end()) return false;
    items.erase(found);
    return true;
}

}  // namespace

// A call holds its inputs and a few arrays more: room for them at once, as
// the per-call cost counts for calls on scalars.
CallScope::CallScope() { arrays_.reserve(16); }

// Goes through destroy_array and free_block rather than plain delete, so live_count falls with
// each item reclaimed.
CallScope::~CallScope() {
    for (mxArray_tag* array : arrays_) destroy_array(array);
    for (void* block : blocks_) free_block(block);
}

void CallScope::add_array(mxArray_tag* array) { arrays_.push_back(array); }
void CallScope::add_block(void* block) { blocks_.push_back(block); }
bool CallScope::remove_array(mxArray_tag* array) { return erase_one(arrays_, array); }
bool CallScope::remove_block(void* block) { return erase_one(blocks_, block); }

CallScope* current_call() { return active_call; }

ActiveCall::ActiveCall(CallScope& scope) : previous_(active_call) { active_call = &scope; }
ActiveCall::~ActiveCall() { active_call = previous_; }

mxArray_tag* adopt_array(std::unique_ptr<mxArray_tag> array) {
    // If push_back throws, the unique_ptr still owns the array and deletes it, and nothing has
    // been counted.
    if (active_call != nullptr) active_call->add_array(array.get());  // may throw: array is still owned
    ++live_count;
    return array.release();
}

void destroy_array(mxArray_tag* array) noexcept {
    if (array == nullptr) return;
    delete array;
    --live_count;
}

void* adopt_block(size_t bytes, bool zero) {
    void* block = allocate_block(bytes, zero);
    if (active_call != nullptr) {
        try {
            active_call->add_block(block);
        } catch (...) {
            // release_block rather than free_block, because the block was never counted.
            release_block(block);
            throw;
        }
    }
    ++live_count;
    return block;
}

void free_block(void* block) noexcept {
    release_block(block);
    --live_count;
}

size_t live_allocations() { return live_count.load(); }

}  // namespace volkit::mex_api
