"""A failure of the store's file layer: the layer's result code and message."""

# Result codes of the record layer.
NOT_FOUND = 1
TOO_LONG = 2
LOCKED = 3
INVALID_KEY = -1
INCOMPLETE_CONFIGURATION = -2
FILE_ACCESS = -3
WRONG_KEY = -5
DAMAGED = -6
RANDOM_FAILED = -8


class StoreError(Exception):
    def __init__(self, code: int, message: str):
        super().__init__(f"{code}: {message}")
        self.code = code
        self.message = message
