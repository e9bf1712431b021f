#include "interrupts.hpp"

#include <atomic>

#include "host_unwind.hpp"

namespace volkit::python_host {
namespace {

// The flag of the main thread's calls, static so that a signal arriving as
// a watch ends never meets a flag that is gone.
CancelFlag main_thread_flag{false};
unsigned long main_thread = 0;

#if defined(__unix__) || defined(__APPLE__)
// The handler that a watch replaced, to which every SIGINT is handed on.
struct sigaction handed_on {};

void on_interrupt(int signal, siginfo_t* info, void* context) {
    main_thread_flag.store(true, std::memory_order_relaxed);
    if (handed_on.sa_flags & SA_SIGINFO) {
        handed_on.sa_sigaction(signal, info, context);
    } else {
        handed_on.sa_handler(signal);
    }
}
#endif

}  // namespace

int initialize_interrupts() {
    PyObject* threading = PyImport_ImportModule("threading");
    if (threading == nullptr) return -1;
    PyObject* main = PyObject_CallMethod(threading, "main_thread", nullptr);
    Py_DECREF(threading);
    if (main == nullptr) return -1;
    PyObject* ident = PyObject_GetAttrString(main, "ident");
    Py_DECREF(main);
    if (ident == nullptr) return -1;
    main_thread = PyLong_AsUnsignedLong(ident);
    Py_DECREF(ident);
    return PyErr_Occurred() != nullptr ? -1 : 0;
}

InterruptWatch::InterruptWatch() {
#if defined(__unix__) || defined(__APPLE__)
    static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores the flag");
    if (PyThread_get_thread_ident() != main_thread) return;
    if (sigaction(SIGINT, nullptr, &previous_) != 0 || previous_.sa_sigaction == on_interrupt) return;
    const bool python_handles = (previous_.sa_flags & SA_SIGINFO) != 0 ||
                                (previous_.sa_handler != SIG_DFL && previous_.sa_handler != SIG_IGN);
    if (!python_handles) return;
    main_thread_flag.store(false, std::memory_order_relaxed);
    handed_on = previous_;
    struct sigaction ours = previous_;
    ours.sa_sigaction = on_interrupt;
    ours.sa_flags = previous_.sa_flags | SA_SIGINFO;
    if (sigaction(SIGINT, &ours, nullptr) != 0) return;
    installed_ = true;
    scope_.emplace(main_thread_flag);  // only the cores of this thread's call read it
#endif
}

InterruptWatch::~InterruptWatch() {
#if defined(__unix__) || defined(__APPLE__)
    if (!installed_) return;
    scope_.reset();
    sigaction(SIGINT, &previous_, nullptr);
#endif
}

bool raise_interruption(const std::string& identifier) {
    if (!is_interruption(identifier)) return false;
    if (PyErr_CheckSignals() == 0) PyErr_SetNone(PyExc_KeyboardInterrupt);
    return true;
}

}  // namespace volkit::python_host
