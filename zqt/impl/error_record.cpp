// Error records: allocation and release, parameters, the links of the cause
// chain, and message rendering.
#include "zqt/base/error_record.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>

#include "zqt/base/allocator.h"
#include "zqt/base/crash_handlers.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace zqtc {

namespace {

// ---- The spin words that guard link word and reference count ----

constexpr std::size_t kSpinWords = 701;
std::atomic<std::uint32_t> g_spin_words[kSpinWords];

// Holds the spin word of the pair at `pair` for its lifetime.
class pair_lock {
 public:
  explicit pair_lock(const void* pair) noexcept
      : word_(g_spin_words[reinterpret_cast<std::uintptr_t>(pair) % kSpinWords]) {
    std::uint32_t expected = 0;
    while (!word_.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
      expected = 0;
      std::this_thread::yield();
    }
  }
  ~pair_lock() { word_.store(0, std::memory_order_release); }
  pair_lock(const pair_lock&) = delete;
  pair_lock& operator=(const pair_lock&) = delete;

 private:
  std::atomic<std::uint32_t>& word_;
};

constexpr std::uint64_t kAttaching = 1;  // link word while a record is being attached
constexpr std::size_t kStackFrames = 32;
constexpr std::size_t kStackBytes = kStackFrames * sizeof(void*);
constexpr std::size_t kMinParameterNode = 40;
constexpr std::uint32_t kCreated = 2;

// Where the flags keep the distance from the allocation to the record.
std::uint32_t shift_of(std::uint32_t flags) noexcept { return (flags >> 2) & 0x3F; }

}  // namespace

// ---- Creation and release ----

error_record* error_record::create(allocator& a, const char* file, std::int32_t line,
                                   std::int32_t code, const char* message_template,
                                   const void* caller) noexcept {
  const std::size_t template_length = message_template ? std::strlen(message_template) : 0;
  // Header, first entry, the template rounded up to whole 8-byte words with
  // room for its NUL, and room to move the start to a multiple of 16.
  const std::size_t size =
      sizeof(error_record) + sizeof(error_entry) + (template_length & ~std::size_t{7}) + 8 + 15;
  auto* raw = static_cast<unsigned char*>(allocator::allocate_raw(a, size, caller));
  if (raw == nullptr) return nullptr;
  const auto shift =
      static_cast<std::uint32_t>((16 - (reinterpret_cast<std::uintptr_t>(raw) & 15)) & 15);

  auto* record = ::new (raw + shift) error_record;
  record->next_.store(nullptr, std::memory_order_relaxed);
  record->allocator_ = &a;
  record->link_ = 0;
  record->count_ = 1;
  record->code_ = code;
  record->captured_ = 0;
  record->flags_.store(kCreated | (shift << 2), std::memory_order_relaxed);
  record->stack_ = nullptr;

  auto* entry = ::new (record + 1) error_entry;
  entry->next_ = nullptr;
  entry->file_ = file;
  entry->line_ = line;
  entry->code_ = code;
  entry->status_ = entry_status::normal;
  entry->owns_file_ = false;
  entry->has_message_ = true;
  entry->head_ = nullptr;
  entry->tail_ = nullptr;
  entry->template_length_ = template_length;
  auto* text = reinterpret_cast<char*>(entry + 1);
  if (template_length != 0) std::memcpy(text, message_template, template_length);
  text[template_length] = '\0';

  if (caller == impl::no_stack_capture()) {
    entry->status_ = entry_status::stack_suppressed;
    return record;
  }
  auto* stack = static_cast<void**>(allocator::allocate_raw(a, kStackBytes, caller));
  if (stack == nullptr) {
    entry->status_ = entry_status::stack_buffer_failed;
    return record;
  }
  const std::uint32_t captured = std::min<std::uint32_t>(
      zqtc_extern::stacktrace_hook().capture(stack, kStackFrames, caller), kStackFrames);
  if (captured == 0) {
    allocator::deallocate(a, stack, caller);
    entry->status_ = entry_status::stack_empty;
  } else {
    record->stack_ = stack;
    record->captured_ = captured;
  }
  return record;
}

void error_record::destroy(error_record* record) noexcept {
  while (record != nullptr) {
    allocator& a = *record->allocator_;
    error_record* next = record->next_.load(std::memory_order_acquire);
    for (error_entry* entry = reinterpret_cast<error_entry*>(record + 1); entry != nullptr;
         entry = entry->next_) {
      for (msg_parameter* p = entry->head_; p != nullptr;) {
        msg_parameter* following = p->next_;
        allocator::deallocate(a, p);
        p = following;
      }
      if (entry->owns_file_) allocator::deallocate(a, const_cast<char*>(entry->file_));
    }
    allocator::deallocate(a, record->stack_);
    const std::uint32_t shift = shift_of(record->flags_.load(std::memory_order_relaxed));
    allocator::deallocate(a, reinterpret_cast<unsigned char*>(record) - shift);
    // The causes behind it: each stands alone from now on; those that no
    // exception holds any more go as well, up to the first one still held.
    record = next;
    if (record != nullptr && record->detach() != 0) break;
  }
}

error_entry* error_record::last_entry() noexcept {
  auto* entry = reinterpret_cast<error_entry*>(this + 1);
  while (entry->next_ != nullptr) entry = entry->next_;
  return entry;
}

void error_record::add_parameter(error_entry& entry, const msg_argument& argument) noexcept {
  if (!argument.present()) return;
  if ((entry.status_ & (entry_status::parameter_failed | entry_status::stack_buffer_failed)) != 0) {
    return;
  }
  clear_handled();
  const std::size_t value_length = argument.value_length();
  const std::size_t size = std::max(kMinParameterNode, sizeof(msg_parameter) + value_length + 1);
  void* block = allocator::allocate_no_throw(*allocator_, size);
  if (block == nullptr) {
    entry.status_ = entry_status::parameter_failed;
    return;
  }
  auto* node = ::new (block) msg_parameter;
  node->next_ = nullptr;
  node->name_ = argument.name();
  node->name_length_ = static_cast<std::uint32_t>(std::strlen(argument.name()));
  node->value_length_ = static_cast<std::uint32_t>(value_length);
  node->preferred_ = argument.preferred();
  argument.write_value(reinterpret_cast<char*>(node + 1));
  if (entry.tail_ == nullptr) {
    entry.head_ = node;
  } else {
    entry.tail_->next_ = node;
  }
  entry.tail_ = node;
}

// ---- Link word and reference count ----

void error_record::add_ref() noexcept {
  pair_lock lock(&link_);
  ++count_;
}

bool error_record::drop_ref() noexcept {
  pair_lock lock(&link_);
  --count_;
  return count_ == 0 && link_ == 0;
}

void error_record::revive() noexcept {
  pair_lock lock(&link_);
  link_ = 0;
  count_ = 1;
}

bool error_record::begin_attach() noexcept {
  pair_lock lock(&link_);
  if (link_ != 0) return false;
  link_ = kAttaching;
  return true;
}

void error_record::finish_attach(const error_record* previous) noexcept {
  std::uint64_t found;
  {
    pair_lock lock(&link_);
    found = link_;
    if (found == kAttaching) {
      link_ = reinterpret_cast<std::uintptr_t>(previous);
      return;
    }
  }
  impl::fatal_abort_code("zqt/base/impl/exception", 305,
                         "Unexpected link, aborting: ", static_cast<std::int64_t>(found));
}

std::uint64_t error_record::detach() noexcept {
  pair_lock lock(&link_);
  link_ = 0;
  return count_;
}

// ---- Rendering ----

namespace {

// Which parameters of an entry a rendering has used. Parameters behind the
// first kTracked are never taken by a placeholder and so always count as
// unused.
class used_set {
 public:
  static constexpr std::size_t kTracked = 4096;
  bool used(std::size_t i) const noexcept {
    return i < kTracked && ((bits_[i / 64] >> (i % 64)) & 1u) != 0;
  }
  bool available(std::size_t i) const noexcept { return i < kTracked && !used(i); }
  void set(std::size_t i) noexcept { bits_[i / 64] |= std::uint64_t{1} << (i % 64); }

 private:
  std::uint64_t bits_[kTracked / 64] = {};
};

bool same_name(const msg_parameter& p, const char* name, std::size_t length) noexcept {
  return p.name_length() == length && std::memcmp(p.name(), name, length) == 0;
}

// The parameter a placeholder `name` takes, marking what it uses; null when
// no unused parameter has that name.
const msg_parameter* take_parameter(const msg_parameter* head, const char* name, std::size_t length,
                                    used_set& used) noexcept {
  std::size_t index = 0;
  const msg_parameter* p = head;
  for (; p != nullptr; p = p->next(), ++index) {
    if (used.available(index) && same_name(*p, name, length)) break;
  }
  if (p == nullptr) return nullptr;
  used.set(index);
  if (p->preferred()) return p;
  std::size_t later_index = index + 1;
  for (const msg_parameter* later = p->next(); later != nullptr;
       later = later->next(), ++later_index) {
    if (later->preferred() && used.available(later_index) && same_name(*later, name, length)) {
      used.set(later_index);
      return later;
    }
  }
  return p;
}

}  // namespace

bool error_entry::render(msg_parameter::out_ifc& out) const noexcept {
  used_set used;
  const char* const text = message_template();
  const char* const end = text + template_length();
  const char* run = text;  // start of the literal text not yet written
  bool escaped = false;
  const char* p = text;
  while (p < end) {
    if (escaped) {
      escaped = false;
      ++p;
      continue;
    }
    if (*p == '\\') {
      if (p > run && !out.write(run, static_cast<std::size_t>(p - run))) return false;
      escaped = true;
      run = ++p;
      continue;
    }
    if (*p != '$') {
      ++p;
      continue;
    }
    if (p > run && !out.write(run, static_cast<std::size_t>(p - run))) return false;
    const char* name = p + 1;
    const char* close =
        static_cast<const char*>(std::memchr(name, '$', static_cast<std::size_t>(end - name)));
    if (close == nullptr || close == name) {  // "$$" or no closing dollar: the text ends
      run = end;
      break;
    }
    const msg_parameter* taken =
        take_parameter(head_, name, static_cast<std::size_t>(close - name), used);
    const bool written = taken != nullptr ? out.write(taken->value(), taken->value_length())
                                          : out.write(p, static_cast<std::size_t>(close + 1 - p));
    if (!written) return false;
    p = run = close + 1;
  }
  if (end > run && !out.write(run, static_cast<std::size_t>(end - run))) return false;

  std::size_t index = 0;
  for (const msg_parameter* q = head_; q != nullptr; q = q->next(), ++index) {
    if (used.used(index)) continue;
    if (!out.write_unused(q->name(), q->name_length(), q->value(), q->value_length())) {
      return false;
    }
  }
  return true;
}

std::size_t error_entry::write_message(char* buffer, std::size_t size) const noexcept {
  msg_byte_stream stream(buffer, size);
  render(stream);
  return stream.finish();
}

bool msg_byte_stream::write(const char* data, std::size_t length) noexcept {
  if (length > size_ - used_) return false;
  if (length != 0) std::memcpy(buffer_ + used_, data, length);
  used_ += length;
  return true;
}

bool msg_byte_stream::write_unused(const char* name, std::size_t name_length, const char* value,
                                   std::size_t value_length) noexcept {
  const std::size_t total =
      name_length == 0 ? 2 + value_length : 3 + name_length + 2 + value_length;
  if (total > size_ - used_) return false;
  if (name_length == 0) {
    write(". ", 2);
  } else {
    write("; $", 3);
    write(name, name_length);
    write("$=", 2);
  }
  return write(value, value_length);
}

std::size_t msg_byte_stream::finish() noexcept {
  if (size_ == 0) return 0;
  if (used_ == size_) --used_;
  buffer_[used_] = '\0';
  return used_;
}

// ---- Texts for printers ----

const char* impl::entry_status_text(std::uint32_t status) noexcept {
  static constexpr const char* kTexts[] = {
      "Bad allocation in exception object", "Bad allocation in exception parameter",
      "Bad allocation in exception callback trace", "Bad allocation in exception message"};
  return kTexts[status & 3];
}

const char* impl::missing_throw_location_text(std::uint32_t status) noexcept {
  switch (status) {
    case entry_status::stack_buffer_failed:
      return "NO exception throw location recorded. Allocation of stack data failed.";
    case entry_status::stack_suppressed:
      return "NO exception throw location recorded. Stack generation suppressed.";
    case entry_status::stack_empty:
      return "NO exception throw location recorded. Stack generation system error.";
    default:
      return "NO exception throw location recorded. Bad alloc.code: ";
  }
}

}  // namespace zqtc
