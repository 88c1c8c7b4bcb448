// The SQL text of a statement in the connection's command encoding
// (CESU-8 while the connect property CESU8SQL is on, else UTF-8), taken
// whole or not at all: a text holding a malformed character of its own
// encoding is refused rather than cut short before it, which could leave a
// different statement to run. A zero character ends the text.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace ORVEX::Session {
class StatementSettingsView;
}

namespace ORVEX {

struct StatementSettings;

// The command encoding of the connection whose settings are `settings`.
ORVEX_StringEncodingType::Encoding commandEncoding(
    const Session::StatementSettingsView& settings) noexcept;
// The same of the session settings a caller already holds.
ORVEX_StringEncodingType::Encoding commandEncoding(const StatementSettings& settings) noexcept;

// `sql` (`length` bytes, NTS or -1 up to its zero unit; null: the empty
// text) of `encoding` converted into `text`, which becomes a text of the
// connection's command encoding: false when it does not convert whole.
// Raises zqtc::bad_alloc.
bool toCommandText(const Session::StatementSettingsView& settings, const char* sql,
                   std::int64_t length, ORVEX_StringEncodingType::Encoding encoding,
                   EncodedString& text);

}  // namespace ORVEX
