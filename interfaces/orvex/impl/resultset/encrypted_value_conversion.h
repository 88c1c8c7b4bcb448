// The values of result columns encrypted on the client: the column value
// cipher a column's translator holds, and the conversion of one encrypted
// field, decrypted through a Decrypter (encryption/decrypter.h), into a
// host variable as a value of the column's declared type.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/conversion/conversion_records.h"
#include "interfaces/orvex/impl/encryption/column_value_cipher.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {

class ConnectionItem;
class Error;

namespace Conversion {
class Translator;
}

// The encrypted column of `translator`; null for a column not encrypted.
const ClientEncryption::EncryptedColumn* encryptedColumnOf(
    const Conversion::Translator& translator) noexcept;

// Decrypts `field` (its value length header first, `length` bytes) and
// converts the plaintext as a value of `typeCode`: a NULL sets the
// indicator to -1 and gives 0. A failed decryption is 1 with its runtime
// error on `error` for `item`; the plaintext lives on `allocator`. Raises
// the output conversion exception as the conversion does.
ORVEX_Retcode convertEncryptedField(const ConnectionItem& item, Error& error,
                                    zqtc::allocator& allocator, const std::uint8_t* field,
                                    std::uint64_t length,
                                    const ClientEncryption::EncryptedColumn& column,
                                    std::int32_t typeCode, Conversion::DatabaseValue& value,
                                    std::int32_t hostType, Conversion::HostVariable& host,
                                    Conversion::ConversionOptions& context);

}  // namespace ORVEX
