"""The exceptions volkit's functions raise."""


class Error(Exception):
    """An error a volkit function raised.

    ``identifier`` is the error's identifier as MATLAB reports it
    (``"gauss3_eval:notRealDouble"``; every error has one), and the message
    is MATLAB's. An argument NumPy cannot make an array of
    is one too (``"fill_nan:notAnArray"`` for a ragged list,
    ``":notConvertible"``, ``":outOfMemory"``), with NumPy's error as its
    ``__cause__``. Each kind is also the built-in exception that fits it:
    see the subclasses.
    """

    identifier = ""


class InputTypeError(Error, TypeError):
    """An input of the wrong class or kind (``:notRealDouble``, ``:notLogical``, ...)."""


class InputValueError(Error, ValueError):
    """An input of the right class but the wrong size or value."""


class FileError(Error, OSError):
    """``tiff_stack_dims`` could not read a TIFF stack from the path (``tiff:inputError``)."""


class OutOfMemory(Error, MemoryError):
    """The memory a call needs could not be had (``:outOfMemory``)."""


_TYPE_MNEMONICS = frozenset({"notRealDouble", "notReal", "notLogical", "badFill", "TypeError", "notConvertible",
                             "notText"})

# What NumPy raises for an argument it cannot convert, by the mnemonic it
# becomes (the first that fits: NumPy's MemoryError is no TypeError).
_CONVERSION_MNEMONICS = ((MemoryError, "outOfMemory"), (TypeError, "notConvertible"), (ValueError, "notAnArray"))


def error_for(identifier, message):
    """The exception for an error a module raised, chosen by its identifier."""
    mnemonic = identifier.rpartition(":")[2]
    if identifier == "tiff:inputError":
        kind = FileError
    elif mnemonic == "outOfMemory":
        kind = OutOfMemory
    elif mnemonic in _TYPE_MNEMONICS:
        kind = InputTypeError
    else:
        kind = InputValueError
    error = kind(message)
    error.identifier = identifier
    return error


def conversion_error(function, position, error):
    """volkit's error for input POSITION of FUNCTION, which NumPy could not
    make an array of (ERROR, kept as its cause); None for an error of
    another kind, which passes unchanged."""
    if isinstance(error, Error):
        return None
    for kind, mnemonic in _CONVERSION_MNEMONICS:
        if isinstance(error, kind):
            wrapped = error_for(f"{function}:{mnemonic}",
                                f"Input {position} cannot be converted to an array: {error or kind.__name__}")
            wrapped.__cause__ = error
            return wrapped
    return None
