"""Ctrl-C (SIGINT) during a long call on the main thread stops it at the next
chunk of its core with KeyboardInterrupt, having released everything the
call made; SIGINT handled by a program's own handler still stops the call;
calls that run to their end are unchanged (their bits are checked by the
other tests). How soon a call stops is measured in bench/, not here."""

import os
import signal
import threading

import numpy as np
import pytest

import volkit


def solid_cube(side):
    """A solid cube one voxel inside the volume's border."""
    cube = np.zeros((side, side, side), dtype=bool, order="F")
    cube[1:-1, 1:-1, 1:-1] = True
    return cube


def long_calls():
    """Calls that take seconds to their end, with their inputs made."""
    cube = solid_cube(240)
    sample = np.linspace(-4.0, 4.0, 20_000_000)
    rng = np.random.default_rng(5)
    u, v, w, a = (np.asfortranarray(rng.random((20000, 600))) for _ in range(4))
    return {
        "thin_volume": lambda: volkit.thin_volume(cube),
        "normality_check": lambda: volkit.normality_check(sample, 0.0, 1.0, 0.05, 0),
        "pair_blocks3": lambda: volkit.pair_blocks3(u, v, w, a),
    }


class SigintSender:
    """Sends SIGINT to this process after `delay` seconds, then every
    `period` seconds (if given) until stopped."""

    def __init__(self, delay, period=None):
        self.delay, self.period = delay, period
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        wait = self.delay
        while not self.stopped.wait(wait):
            os.kill(os.getpid(), signal.SIGINT)
            if self.period is None:
                return
            wait = self.period

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopped.set()
        self.thread.join()


@pytest.mark.parametrize("name", ["thin_volume", "normality_check", "pair_blocks3"])
def test_ctrl_c_stops_a_long_call_with_keyboard_interrupt(name):
    call = long_calls()[name]
    with pytest.raises(KeyboardInterrupt):
        with SigintSender(0.1):
            call()
            pytest.fail("the call ended before the signal")


def test_a_programs_own_handler_sees_the_signal_and_the_call_still_stops():
    call = long_calls()["thin_volume"]
    seen = []
    previous = signal.signal(signal.SIGINT, lambda signum, frame: seen.append(signum))
    try:
        with pytest.raises(KeyboardInterrupt):
            with SigintSender(0.1):
                call()
    finally:
        signal.signal(signal.SIGINT, previous)
    assert seen == [signal.SIGINT]


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


@pytest.mark.skipif(not os.path.exists("/proc/self/statm"), reason="needs /proc to read the resident size")
def test_a_thousand_interrupted_calls_leak_nothing():
    # Each call makes a 2 MB volume and a 2 MB result; signals every 2 ms,
    # handled without raising, so that only the interrupted calls raise.
    cube = solid_cube(128)
    previous = signal.signal(signal.SIGINT, lambda signum, frame: None)
    interrupted = 0
    try:
        for call in range(1000):
            if call == 100:
                baseline = resident_bytes()
            with SigintSender(0.002):
                try:
                    volkit.thin_volume(cube)
                except KeyboardInterrupt:
                    interrupted += 1
    finally:
        signal.signal(signal.SIGINT, previous)
    grown = resident_bytes() - baseline
    assert interrupted > 500
    assert grown < 64 << 20, f"{grown} bytes more after 900 calls"


def test_a_call_on_another_thread_is_not_stopped():
    cube = solid_cube(60)
    expected = volkit.thin_volume(cube)
    result = []
    previous = signal.signal(signal.SIGINT, lambda signum, frame: None)
    try:
        with SigintSender(0.0, period=0.001):
            worker = threading.Thread(target=lambda: result.append(volkit.thin_volume(cube)))
            worker.start()
            worker.join()
    finally:
        signal.signal(signal.SIGINT, previous)
    assert np.array_equal(result[0], expected)
