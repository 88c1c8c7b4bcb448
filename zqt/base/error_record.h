// The shared error record behind zqtc::exception, its entries and message
// parameters, and the rendering of messages.
//
// A record is one allocation from the exception allocator: a header (code,
// cause chain, reference count, handled flag, captured return addresses)
// followed by its first entry (raise location, status, message template and
// the list of named parameters). Copies of an exception share one record;
// the record and its parameters are built by one thread before the exception
// is raised and read-only afterwards, except the handled flag, the reference
// count and the cause chain, which change atomically. Records are created
// and changed only through zqtc::exception; this header gives read access,
// for printers and for code that turns exceptions into error texts.
//
// Message rendering (error_entry::render): the template is read left to
// right. A backslash writes nothing and makes the next character literal.
// "$NAME$" is replaced by the value of the first parameter of that name not
// yet used (when that one is not preferred but a later unused one of the
// same name is, the later one is taken and both count as used); without such
// a parameter the placeholder stays as written. "$$" or a dollar sign without
// a closing one ends the template text. Then every parameter not used is
// handed to the output as an unused parameter, in the order added.
// Rendering never changes the record.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "zqt/base/iosfwd.h"

namespace zqtc {

class allocator;
class exception;
class msg_argument;

// One named parameter: name (the raise site's text, not copied) and value
// text (stored behind the node, NUL-terminated).
class msg_parameter {
 public:
  // Where a message is rendered to. Both operations return false to stop the
  // output.
  class out_ifc {
   public:
    // Writes `length` bytes of message text.
    virtual bool write(const char* data, std::size_t length) = 0;
    // Writes a parameter that the template did not use.
    virtual bool write_unused(const char* name, std::size_t name_length, const char* value,
                              std::size_t value_length) = 0;
    virtual ~out_ifc() = default;
  };

  const msg_parameter* next() const noexcept { return next_; }
  const char* name() const noexcept { return name_; }
  std::uint32_t name_length() const noexcept { return name_length_; }
  const char* value() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  std::uint32_t value_length() const noexcept { return value_length_; }
  bool preferred() const noexcept { return preferred_; }

 private:
  friend class error_record;
  msg_parameter() = default;

  msg_parameter* next_;
  const char* name_;
  std::uint32_t name_length_;
  std::uint32_t value_length_;
  bool preferred_;
};

// Status bits of an error entry.
namespace entry_status {
inline constexpr std::uint32_t normal = 0;
inline constexpr std::uint32_t parameter_failed = 1;     // a parameter could not be allocated
inline constexpr std::uint32_t stack_buffer_failed = 2;  // the stack buffer could not be allocated
inline constexpr std::uint32_t stack_suppressed = 4;     // the raise site suppressed stack capture
inline constexpr std::uint32_t stack_empty = 8;          // the capture returned no addresses
}  // namespace entry_status

// One error of a record: where it was raised, its template and parameters.
class error_entry {
 public:
  const error_entry* next() const noexcept { return next_; }
  // The raise site's source path, relative to the source tree.
  const char* file_name() const noexcept { return file_; }
  std::int32_t line() const noexcept { return line_; }
  std::int32_t code() const noexcept { return code_; }
  // entry_status bits.
  std::uint32_t status() const noexcept { return status_; }
  // The message template, unrendered; NUL-terminated.
  const char* message_template() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  std::size_t template_length() const noexcept {
    return static_cast<std::size_t>(template_length_);
  }
  // The parameters in the order they were added.
  const msg_parameter* first_parameter() const noexcept { return head_; }

  // Renders the message onto `out` (see the top of this file); false when
  // `out` stopped the output.
  bool render(msg_parameter::out_ifc& out) const noexcept;
  // Renders the message into `buffer` of `size` bytes through a
  // msg_byte_stream and returns the length of the text written. The text is
  // always NUL-terminated (for size > 0): on a full buffer the last byte
  // becomes the NUL.
  std::size_t write_message(char* buffer, std::size_t size) const noexcept;
  // Renders the message onto `out` through a msg_write_stream; false when
  // the stream stopped the output.
  bool write_message(ostream& out) const noexcept;

 private:
  friend class error_record;
  error_entry() = default;

  error_entry* next_;
  const char* file_;
  std::int32_t line_;
  std::int32_t code_;
  std::uint32_t status_;
  bool owns_file_;    // never set by this library
  bool has_message_;  // always set by this library
  msg_parameter* head_;
  msg_parameter* tail_;
  std::uint64_t template_length_;
};

// The shared record of an exception and the head of its chain of causes.
class error_record {
 public:
  // The first nested cause, or null; causes form a singly linked chain.
  const error_record* next() const noexcept { return next_.load(std::memory_order_acquire); }
  allocator& get_allocator() const noexcept { return *allocator_; }
  std::int32_t code() const noexcept { return code_; }
  const error_entry* first_entry() const noexcept {
    return reinterpret_cast<const error_entry*>(this + 1);
  }
  // Return addresses captured when the record was made.
  std::uint32_t captured_count() const noexcept { return captured_; }
  const void* const* captured() const noexcept { return stack_; }
  bool handled() const noexcept { return (flags_.load(std::memory_order_relaxed) & 1u) != 0; }
  void set_handled() const noexcept { flags_.fetch_or(1u, std::memory_order_relaxed); }
  // The first entry's message, as error_entry::write_message.
  std::size_t write_message(char* buffer, std::size_t size) const noexcept {
    return first_entry()->write_message(buffer, size);
  }
  bool write_message(ostream& out) const noexcept { return first_entry()->write_message(out); }

 private:
  friend class exception;
  error_record() = default;

  // A record of one entry from `a`, or null when memory is exhausted. A
  // `caller` of no_stack_capture() suppresses the stack capture.
  static error_record* create(allocator& a, const char* file, std::int32_t line, std::int32_t code,
                              const char* message_template, const void* caller) noexcept;
  // Frees `record` (count 0, no longer a cause) and every cause behind it
  // that no exception holds any more.
  static void destroy(error_record* record) noexcept;

  error_entry* last_entry() noexcept;
  void add_parameter(error_entry& entry, const msg_argument& argument) noexcept;
  void clear_handled() const noexcept { flags_.fetch_and(~1u, std::memory_order_relaxed); }

  // The link word and the reference count are read and changed together,
  // under a process-wide spin word chosen by their address.
  void add_ref() noexcept;
  // Drops one reference; true when it was the last and the record is no
  // cause of another record.
  bool drop_ref() noexcept;
  // Brings a dying record back to one reference (for the forgotten hook).
  void revive() noexcept;
  // Marks the record as being attached as a cause; false when it already is
  // a cause of another record.
  bool begin_attach() noexcept;
  // Completes the attachment behind `previous`.
  void finish_attach(const error_record* previous) noexcept;
  // Clears the link word on the chain walk; returns the reference count.
  std::uint64_t detach() noexcept;

  std::atomic<error_record*> next_;
  allocator* allocator_;
  std::uint64_t link_;   // 0, the address of the preceding record, or 1 while attaching
  std::uint64_t count_;  // exception objects sharing the record
  std::int32_t code_;
  std::uint32_t captured_;
  mutable std::atomic<std::uint32_t> flags_;  // bit 0 handled, bit 1 created, bits 2-7 shift
  void** stack_;                              // 32 return addresses, or null
};

// Renders into a fixed byte buffer. A write that does not fit completely
// writes nothing and stops the output. An unused parameter is written as
// "; $" name "$=" value, one with an empty name as ". " value.
class msg_byte_stream final : public msg_parameter::out_ifc {
 public:
  msg_byte_stream(char* buffer, std::size_t size) noexcept : buffer_(buffer), size_(size) {}
  bool write(const char* data, std::size_t length) noexcept override;
  bool write_unused(const char* name, std::size_t name_length, const char* value,
                    std::size_t value_length) noexcept override;
  // Puts the NUL behind the text (on the last byte when the buffer is full)
  // and returns the length of the text.
  std::size_t finish() noexcept;

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// Renders onto an output stream through its unformatted write; the output
// stops once the stream is not good. While the object exists the stream's
// exception mask is 0 (its state is cleared first when it has a buffer);
// the mask comes back when the object ends. An unused parameter has its
// trailing blanks, carriage returns and line feeds cut; a value that still
// holds a line feed is multi-line. A named one is written as
// "; $" name "$=" value, as "$" name "$=" value after a multi-line
// parameter, and a multi-line one as line feed, "$" name "$=", line feed,
// value, line feed. An unnamed one is ". " value, or line feed, value, line
// feed when multi-line.
class msg_write_stream final : public msg_parameter::out_ifc {
 public:
  explicit msg_write_stream(ostream& out) noexcept;
  ~msg_write_stream() override;
  msg_write_stream(const msg_write_stream&) = delete;
  msg_write_stream& operator=(const msg_write_stream&) = delete;

  bool write(const char* data, std::size_t length) noexcept override;
  bool write_unused(const char* name, std::size_t name_length, const char* value,
                    std::size_t value_length) noexcept override;

 private:
  ostream& out_;
  std::uint32_t saved_mask_;
  bool previous_multi_line_ = false;
};

namespace impl {

// The text a printer shows for an entry whose status has bit 0 or 1 set:
// 0 "Bad allocation in exception object", 1 "... parameter",
// 2 "... callback trace", 3 "... message" (by the status's two low bits).
const char* entry_status_text(std::uint32_t status) noexcept;

// The line a printer shows for a record without captured addresses, by its
// first entry's status: the whole line for 2, 4 and 8; for any other status
// the prefix "NO exception throw location recorded. Bad alloc.code: ", behind
// which the printer writes the status number.
const char* missing_throw_location_text(std::uint32_t status) noexcept;

}  // namespace impl

}  // namespace zqtc
