"""A session's cancel control: a cancel belongs to the request in progress,
from its start (before its statement waits) until it is answered; a cancel
of an idle session does nothing."""

import threading
import time

import pytest

from calder_testserver.cancellation import Cancelled, Control

BOUND = 5.0  # seconds a wait may take that a cancel should end at once


def test_a_cancel_before_the_statement_waits_ends_the_wait():
    control = Control()
    control.begin()
    control.cancel(disconnect=False)  # the request is read, its statement not yet waiting
    start = time.monotonic()
    with pytest.raises(Cancelled):
        control.wait(30)
    assert time.monotonic() - start < BOUND
    control.end()


def test_a_cancel_during_the_wait_ends_it():
    control = Control()
    control.begin()
    timer = threading.Timer(0.05, control.cancel, kwargs={"disconnect": False})
    timer.start()
    try:
        with pytest.raises(Cancelled):
            control.wait(30)
    finally:
        timer.join()


@pytest.mark.parametrize("when", ["before any request", "after a request was answered"])
def test_a_cancel_of_an_idle_session_is_not_kept_for_the_next_request(when):
    control = Control()
    if when != "before any request":
        control.begin()
        control.end()
    control.cancel(disconnect=False)
    control.begin()
    control.wait(0.05)  # runs its time
    control.end()
