"""The packet codec of the wire protocol: bytes in, objects out and back.

    decode_request(bytes) -> Packet of RequestSegments of Parts
    encode_reply(Packet of ReplySegments) -> bytes
    content builders and decoders for option parts, the client's
    CONNECTOPTIONS, ERROR, TRANSACTION FLAGS and the other fixed part
    contents; the leading session parts of a request
    broken.patch_field(bytes, "segment[0].part[0].buffer_length", n)
    replies.catalogue() -> named valid and broken replies
    reply_reading.read_reply(bytes) -> what a client reads from a reply
    parameter_fields: the fields of a PARAMETERS part, encoded and decoded
    result_set_metadata.metadata_part([Column(...)]) -> RESULTSETMETADATA
    column_values.field_writer(type_code)(value) -> the bytes of a row field

Nothing here touches a socket; ProtocolError is the only exception raised for
received bytes.
"""

from .broken import locate, patch_bytes, patch_field
from .connect_options import (CLIENT_ROWS, check_client_options, connect_options_part,
                              decode_connect_options, option_record)
from .contents import (FindLobRequest, ItabDescription, ReadLobRequest, client_info_part,
                       decode_client_info, decode_fetch_size, decode_findlob_requests,
                       decode_id_list, decode_itab_description, decode_metadata_extension,
                       decode_readlob_requests, decode_workload_replay_context,
                       encode_metadata_extension, fetch_size_part, findlob_request_part,
                       id_list_part, itab_description_part, readlob_request_part,
                       workload_replay_context_part)
from .error_part import ErrorEntry, decode_error_part, error_entry_size, error_part, error_segment
from .errors import ProtocolError
from .indicator import decode_indicated, encode_indicated
from .options import (Option, decode_multiline_options, decode_options, encode_option,
                      multiline_options_part, option_value, options_part)
from .parameter_fields import (ParameterField, decode_parameter_field, decode_parameter_fields,
                               decode_parameters_part, encode_parameter_field)
from .packet import (Packet, Part, ReplySegment, RequestSegment, decode_reply, decode_request,
                     encode_reply, encode_request)
from .replies import broken_replies, catalogue, valid_replies
from .reply_reading import (ErrorReading, ReadPart, ReadReply, ReadSegment, TransactionReading,
                            evaluate_transaction_flags, heap_copy, read_error_entries,
                            read_reply, read_statement_sequence_info, validate_reply)
from .session_parts import (Location, SessionContext, SessionParts, StatementContext,
                            decode_profile, decode_session_context, decode_statement_context,
                            profile_part, session_context_part, session_parts,
                            statement_context_part)
from .transaction_flags import decode_transaction_flags, transaction_flags_part
from .vocabulary import *  # noqa: F401,F403 - the codes are part of the codec's interface
