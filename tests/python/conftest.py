import os

import pytest

from embedded_host import EmbeddedHost


@pytest.fixture(scope="session")
def embedded():
    """The embedded host's build of every module, where the test command
    names it (VOLKIT_MEX_DIR, VOLKIT_MX_LIBRARY)."""
    mex_dir = os.environ.get("VOLKIT_MEX_DIR")
    mx_library = os.environ.get("VOLKIT_MX_LIBRARY")
    if not mex_dir or not mx_library:
        pytest.skip("VOLKIT_MEX_DIR and VOLKIT_MX_LIBRARY do not name the embedded host's build")
    return EmbeddedHost(mex_dir, mx_library)
