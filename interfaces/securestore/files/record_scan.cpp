// Reading the data file record by record, each record checked whole
// (docs/secure-store.md, "Reading rules").
#include <cstdlib>
#include <cstring>
#include <new>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/securestore/files/record_checksum.h"
#include "interfaces/securestore/files/store_files_internal.h"
#include "platform/owned_file.h"

namespace stashbox_internal {

namespace {

constexpr std::size_t kReadBlock = 65536;

// Sequential reads of the data file through one buffer.
class Reader {
 public:
  explicit Reader(const platform::file_descriptor& file) noexcept : file_(file) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() { Crypto::wipeMemory(buffer_, sizeof buffer_); }

  // Exactly `n` bytes into `out` from the position; false at the end of the
  // file or on a read error (then `error_` is set).
  bool read(std::uint8_t* out, std::size_t n) noexcept {
    while (n > 0) {
      if (next_ == filled_ && !refill()) return false;
      const std::size_t take = n < filled_ - next_ ? n : filled_ - next_;
      std::memcpy(out, buffer_ + next_, take);
      next_ += take;
      out += take;
      n -= take;
    }
    return true;
  }
  int error() const noexcept { return error_; }

 private:
  bool refill() noexcept {
    std::size_t got = 0;
    error_ = platform::read_some(file_.get(), buffer_, sizeof buffer_, &got);
    next_ = 0;
    filled_ = got;
    return error_ == 0 && got > 0;
  }

  const platform::file_descriptor& file_;
  std::uint8_t buffer_[kReadBlock];
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  int error_ = 0;
};

bool allZero(const std::uint8_t* p, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// What is wrong with a record, or null.
const char* recordProblem(const std::uint8_t* preamble, const std::uint8_t* header,
                          const std::uint8_t* payload, std::size_t payloadLength,
                          const ChecksumKey& key) noexcept {
  std::uint8_t checksum[20];
  key.compute(header, payload, payloadLength, checksum);
  bool same = std::memcmp(checksum, header + kChecksumAt, sizeof checksum) == 0;
  if (!same && header[kDeletedAt] == 1) {
    // Marking a record deleted does not renew its checksum: it was made
    // with the indicator 0.
    std::uint8_t active[kChecksummedHeaderSize];
    std::memcpy(active, header, sizeof active);
    active[kDeletedAt] = 0;
    key.compute(active, payload, payloadLength, checksum);
    same = std::memcmp(checksum, header + kChecksumAt, sizeof checksum) == 0;
  }
  Crypto::wipeMemory(checksum, sizeof checksum);
  if (!same) return "Checksum over data header and payload incorrect";
  if (!allZero(preamble + 17, 7) || header[kDeletedAt] > 1 || header[kPlaintextAt] > 1 ||
      header[kRawAt] > 1) {
    return "Record holds reserved bytes or indicators out of range";
  }
  return nullptr;
}

// Whether the bytes from a record's preamble to the end of the file hold a
// whole record that verifies: the record itself with the length the file
// leaves it, or one that starts later. A record cut off by a crash holds
// neither (the later records of its update were never written).
bool holdsWholeRecord(const std::uint8_t* preamble, const std::uint8_t* rest, std::size_t present,
                      const ChecksumKey& key) noexcept {
  if (present >= kHeaderSize &&
      recordProblem(preamble, rest, rest + kHeaderSize, present - kHeaderSize, key) == nullptr) {
    return true;
  }
  // A later record starts somewhere in `rest`, the bytes after the preamble.
  for (std::size_t start = 0; start + kRecordHeaderSize <= present; ++start) {
    const std::uint8_t* at = rest + start;
    if (std::memcmp(at, kDataMagic, 12) != 0 || at[16] != 1) continue;
    const std::uint32_t length = bigEndian32(at + 12);
    if (length < kRecordHeaderSize || start + length > present) continue;
    if (recordProblem(at, at + kPreambleSize, at + kRecordHeaderSize, length - kRecordHeaderSize,
                      key) == nullptr) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool FileEnd::mayBelongTo(const char* field) const noexcept {
  if (!incomplete() || size - offset < kPreambleSize) return false;
  return std::memcmp(key, field, keyBytes) == 0;
}

void FileEnd::reportToReader() const noexcept {
  if (size - offset < kRecordHeaderSize) {
    setMessage("Premature end of file when reading data header");
  } else {
    setMessage("Premature end of file when reading %d bytes of payload data",
               static_cast<int>(length - kRecordHeaderSize));
  }
}

void FileEnd::reportToUpdate(const char* dataFile) const noexcept {
  setMessage(
      "The data file \"%s\" ends in an incomplete record at file position %lu (%lu bytes); "
      "no update is made while it is there. Restore the data file, or remove the incomplete "
      "record with the \"compact\" command",
      dataFile, static_cast<unsigned long>(offset), static_cast<unsigned long>(size - offset));
}

std::int32_t scanRecords(const platform::file_descriptor& file, bool lenient, RecordVisitor visit,
                         void* state, FileEnd* end) noexcept {
  platform::file_facts facts;
  if (platform::open_file_facts(file, &facts) != 0) {
    setMessage("The data file cannot be examined");
    return STASHBOX_FILE_ERROR;
  }
  if (platform::seek_file(file, 0, platform::seek_origin::start) != 0) {
    setMessage("The data file cannot be read from its start");
    return STASHBOX_FILE_ERROR;
  }
  const std::uint64_t size = facts.size;
  FileEnd ignored;
  if (end == nullptr) end = &ignored;
  *end = FileEnd{};
  end->offset = size;
  end->size = size;
  ChecksumKey key;
  auto* reader = static_cast<Reader*>(std::malloc(sizeof(Reader)));
  if (reader == nullptr) return STASHBOX_NO_MEMORY;
  new (reader) Reader(file);
  Bytes record;
  std::int32_t rc = STASHBOX_OK;
  std::uint64_t position = 0;
  for (;;) {
    if (size - position < kPreambleSize) {
      end->offset = position;
      break;
    }
    std::uint8_t preamble[kPreambleSize];
    if (!reader->read(preamble, sizeof preamble)) {
      setMessage("Premature end of file when reading data header");
      rc = STASHBOX_DAMAGED;
      break;
    }
    const auto at = static_cast<unsigned long>(position);
    if (std::memcmp(preamble, kDataMagic, 12) != 0) {
      setMessage(
          "Record at file position %lu does not start with preamble; maybe file is no "
          "StashBox file",
          at);
      rc = STASHBOX_DAMAGED;
      break;
    }
    const std::uint32_t length = bigEndian32(preamble + 12);
    if (length > kMaxRecordLength) {
      setMessage(
          "Record length read at file position %lu (%lu) exceeds the maximum expected "
          "record length (%lu)",
          at, static_cast<unsigned long>(length), static_cast<unsigned long>(kMaxRecordLength));
      rc = STASHBOX_DAMAGED;
      break;
    }
    if (preamble[16] != 1) {
      setMessage("Record type indicator %d read from header at file position %lu not supported",
                 preamble[16], at);
      rc = STASHBOX_DAMAGED;
      break;
    }
    if (length < kRecordHeaderSize) {
      setMessage("Record length read at file position %lu (%lu) is shorter than a record header",
                 at, static_cast<unsigned long>(length));
      rc = STASHBOX_DAMAGED;
      break;
    }
    const bool complete = position + length <= size;
    const std::size_t present =
        static_cast<std::size_t>((complete ? position + length : size) - position) - kPreambleSize;
    if (!record.resize(present)) {
      rc = STASHBOX_NO_MEMORY;
      break;
    }
    if (!reader->read(record.data, present)) {
      setMessage("Premature end of file when reading data header");
      rc = STASHBOX_DAMAGED;
      break;
    }
    if (!complete) {
      // An append that has not finished, or a file cut short, unless the
      // bytes there hold a whole record: then the length field is damaged.
      if (holdsWholeRecord(preamble, record.data, present, key)) {
        setMessage(
            "Record length read at file position %lu (%lu) points past the end of its "
            "record",
            at, static_cast<unsigned long>(length));
        rc = STASHBOX_DAMAGED;
      } else {
        end->offset = position;
        end->length = length;
        end->keyBytes = present < STASHBOX_KEY_FIELD ? present : STASHBOX_KEY_FIELD;
        // A fragment of the bare preamble has no key bytes (and no buffer).
        if (end->keyBytes > 0) std::memcpy(end->key, record.data, end->keyBytes);
      }
      break;
    }
    RecordView view{position, record.data, record.data + kHeaderSize,
                    static_cast<std::uint32_t>(present - kHeaderSize), true};
    if (const char* problem =
            recordProblem(preamble, view.header, view.payload, view.payloadLength, key);
        problem != nullptr) {
      view.intact = false;
      if (!lenient) {
        setMessage("%s", problem);
        rc = STASHBOX_DAMAGED;
        break;
      }
    }
    bool stop = false;
    rc = visit(view, state, &stop);
    if (rc != STASHBOX_OK || stop) break;
    position += length;
  }
  if (rc == STASHBOX_OK && reader->error() != 0) {
    setMessage("The data file cannot be read; error code %d", reader->error());
    rc = STASHBOX_FILE_ERROR;
  }
  reader->~Reader();
  std::free(reader);
  return rc;
}

}  // namespace stashbox_internal
