"""The error codes of the repository's replies, each sent as the text of
"error-code" beside "error-msg" and "error-arg" (docs/wire-protocol.md,
"The repository procedure")."""

MALFORMED_MESSAGE = "40000"  # the framing of the request
BAD_REQUEST = "40001"  # not a JSON object, a member missing or of another type
UNKNOWN_REQUEST = "40002"  # no request of that action and what
NO_CHANGES = "40101"  # a search of changes found none
NO_SUCH_CHANGE = "40102"
CHANGE_NOT_OPEN = "40103"  # released, or of another state that takes no more
NO_SUCH_CONTRIBUTOR = "40104"
CHANGE_REQUIRED = "40105"  # change tracking is on and the activation names no open change
NO_SUCH_OBJECT = "40110"
NO_VERSION_AT_THAT_TIME = "40112"
CONFLICT = "40129"  # an inactive version written on an older version than the active one
NO_SUCH_PACKAGE = "40120"
PACKAGE_EXISTS = "40121"
PACKAGE_NOT_EMPTY = "40122"
NOT_ACTIVATED = "40130"  # an activation with an error among its check results
DELETION_VERSION = "40132"  # the version deletes the object; a listing found no inactive object
NO_SUCH_DELIVERY_UNIT = "40140"
DELIVERY_UNIT_EXISTS = "40141"
BAD_ARCHIVE = "40150"
INACTIVE_VERSIONS_KEPT = "40151"  # an import without forceRemove of objects with inactive versions
NO_SUCH_WORKSPACE = "40160"


class RepositoryError(Exception):
    def __init__(self, code: str, message: str, argument: str = "", **payload):
        super().__init__(message)
        self.code, self.message, self.argument = code, message, argument
        self.payload = payload  # members the error reply carries beside the three
