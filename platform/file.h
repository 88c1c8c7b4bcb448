// Files: the descriptor type, the one loop that writes in full, reads, the
// files the tools create for the user (owner-only trace and temporary
// files, whole-file writes), renaming, removing, the small file that
// several processes of one user map at once, and mapping files into memory.
//
// Rules every function here keeps:
// * Paths are NUL-terminated and use '/'. A function returns 0 on success,
//   the system's error number, or a constant of this header, and may be
//   called from any thread.
// * Descriptors are opened close-on-exec, so that no process the tools
//   start inherits them, and owned by a file_descriptor, which closes on
//   destruction. Every open, read, write, seek, sync, cut, rename, removal
//   and close goes through the system call table (platform/system_calls.h).
// * A file the tools create is created exclusively (O_EXCL: never through a
//   symbolic link, never reusing what is at the path) with exactly the
//   permission bits asked for, whatever the umask. An existing file that is
//   opened to be written (appending, the shared file) is opened without
//   following a link (O_NOFOLLOW: ELOOP) and only when it is a regular file.
//   Only a file the caller names to be mapped is opened through links.
//
// Whole-file writes replace a file at once (written beside it, synced,
// renamed) or append, with an exact mode whatever the umask; the shared
// file keeps an exact size and is refilled without ever being cut below
// it (the trace shared memory). Rests on the table of system_calls.h
// (open with O_CREAT, O_EXCL, O_NOFOLLOW), fchmod, fstat, stat, chmod,
// mmap, munmap and sysconf.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The permission bits of files that may hold secrets or traces.
inline constexpr std::uint32_t owner_only_file_mode = 0600;

// Returned for a file at the path that is not a regular file owned by the
// effective user (the shared file).
inline constexpr int not_owned_by_user = -2;

// An open file descriptor, or none (-1). Owns the descriptor: closes it on
// destruction and on assignment; moves hand it on; never copied.
class file_descriptor {
 public:
  file_descriptor() noexcept = default;
  // Takes over `descriptor` (-1: none).
  explicit file_descriptor(int descriptor) noexcept : descriptor_(descriptor) {}
  ~file_descriptor() { close(); }
  file_descriptor(file_descriptor&& other) noexcept : descriptor_(other.release()) {}
  file_descriptor& operator=(file_descriptor&& other) noexcept;
  file_descriptor(const file_descriptor&) = delete;
  file_descriptor& operator=(const file_descriptor&) = delete;

  bool is_open() const noexcept { return descriptor_ >= 0; }
  // The descriptor, -1 for none; still owned by this object.
  int get() const noexcept { return descriptor_; }
  // Hands the descriptor to the caller, who closes it; none is left here.
  int release() noexcept;
  // Closes the descriptor now: 0, or the error of the close (the descriptor
  // is gone either way). Nothing (0) when there is none.
  int close() noexcept;

 private:
  int descriptor_ = -1;
};

// ---- Reading and writing ----

// Writes all `size` bytes at `data` to `descriptor`: the one loop that goes
// on after a short write and retries after an interruption (EINTR). Returns
// 0 once every byte is with the operating system, else the error that
// stopped it (EIO for a write that took nothing); `*written`, when given,
// receives the number of bytes written either way.
int write_fully(int descriptor, const void* data, std::size_t size,
                std::size_t* written = nullptr) noexcept;

// One read of at most `size` bytes into `area`, retried after an
// interruption; `*got` receives the number of bytes read, 0 at the end of
// the file (and on failure).
int read_some(int descriptor, void* area, std::size_t size, std::size_t* got) noexcept;

// Cuts the open file to `size` bytes, or extends it with zero bytes.
int resize_file(const file_descriptor& file, std::uint64_t size) noexcept;

enum class seek_origin : std::uint8_t { start, current, end };

// Moves the file position by `offset` from `origin`; `*position` (may be
// null) receives the new position from the start. EINVAL for a position
// before the start of the file.
int seek_file(const file_descriptor& file, std::int64_t offset, seek_origin origin,
              std::int64_t* position = nullptr) noexcept;

// ---- Files the tools create ----

// Creates `path` as a new, empty file of mode 0600, open for writing at its
// end (O_APPEND, so that writes after a cut land at the new end), into
// `*file`. EEXIST when anything is at the path, a symbolic link included.
// The trace file and kelp's temporary files.
int create_private_file(const char* path, file_descriptor* file) noexcept;

enum class whole_file_write : std::uint8_t {
  // A new file takes the path's place at once: written beside it under a
  // name of its own, synced, renamed over the path. Readers see the old
  // content or the new one, never a part; a symbolic link at the path is
  // replaced, never followed. On failure the path keeps what it had and
  // nothing is left beside it.
  replace,
  // The bytes go to the end of the regular file at the path, created when
  // missing. A symbolic link at the path gives ELOOP, any other file that is
  // not a regular file EINVAL.
  append,
  // As append, and the bytes are on the disk when the call returns (the
  // file synced; a file the call created has its directory synced too, so
  // that its name is on the disk as well): a journal line that must
  // outlive a crash of the system.
  append_synced,
};

// Writes the `size` bytes at `data` to `path` as `how` says. A file this
// creates has exactly the permission bits `mode` & 0777, whatever the
// umask; an existing file that is appended to keeps its own. `*opened`
// tells whether the file could be opened or created, so that a failure to
// open can be told from a failed write.
int write_whole_file(const char* path, const char* data, std::size_t size, whole_file_write how,
                     std::uint32_t mode, bool* opened) noexcept;

// Whole-file replacements done together: each staged file is written
// beside its path at once (as whole_file_write::replace does, its writing
// out to disk started), and commit syncs them all, then renames each over
// its path in the order they were staged. Syncing a batch after all of it
// is written lets the disk take the files together instead of one sync
// after another. Until its rename a path keeps what it had; what is left
// staged when the batch goes is removed. One thread only.
class whole_file_batch {
 public:
  whole_file_batch() = default;
  whole_file_batch(const whole_file_batch&) = delete;
  whole_file_batch& operator=(const whole_file_batch&) = delete;
  ~whole_file_batch() { discard(); }

  // Writes the `size` bytes at `data` beside `path` (a new file of mode
  // `mode` & 0777); `*opened` as write_whole_file says. Nothing is staged
  // on failure.
  int stage(const char* path, const char* data, std::size_t size, std::uint32_t mode,
            bool* opened) noexcept;
  // Stages `path` as stage does, empty; append then writes to the file
  // staged last, piece by piece, so that its content is never held whole.
  int stage_empty(const char* path, std::uint32_t mode, bool* opened) noexcept;
  // Writes the `size` bytes at `data` at the end of the file staged last
  // (EINVAL when nothing is staged). A failed file stays staged, to be
  // removed with the batch.
  int append(const char* data, std::size_t size) noexcept;
  // Stages the complete, synced file at `written` (a file of its own, in
  // the same file system) to be renamed over `path`, in order with the
  // others; the batch owns it from now on and removes it when it is not
  // renamed. ENOMEM when it cannot be recorded: the file is then removed.
  int adopt(const char* path, const char* written) noexcept;
  // Syncs every staged file, then renames each over its path in order. On
  // a failure the files renamed before it stay renamed, the rest are
  // removed; its error is returned with the index of the staged file in
  // `*failed`. The batch is empty afterwards either way.
  int commit(std::size_t* failed) noexcept;
  std::size_t size() const noexcept { return staged_.size(); }

 private:
  struct staged_file {
    std::string path;
    std::string temporary;  // empty once renamed
    file_descriptor file;   // none for an adopted file, synced already
  };
  void discard() noexcept;
  std::vector<staged_file> staged_;
};

// Renames `from` to `to`, replacing what is at `to`; a symbolic link at
// either path is renamed or replaced itself, never followed.
int rename_file(const char* from, const char* to) noexcept;

// Removes the file `path` (not a directory); a symbolic link is removed
// itself.
int delete_file(const char* path) noexcept;

// True when `path` names an existing file system object that is not a
// directory (links followed).
bool file_exists(const char* path) noexcept;

// Sets the permission bits of `path` to `mode` & 0777 (links followed):
// ENOENT when nothing is there.
int set_permission_bits(const char* path, std::uint32_t mode) noexcept;

// ---- The shared file ----

// Opens the small file `path` that several processes of one user map at
// once (the trace shared memory) for reading and writing. When nothing is
// there it is created as a new file of mode 0600 (`*created` true); a file
// of another size than `size` is refilled. Either way the file then holds
// exactly `size` bytes, zeros when it was created or refilled. The refill
// writes zeros over [0, size) and only then cuts a longer file to `size`:
// the file never gets shorter than `size`, so that another process that
// has it mapped never touches a page past its end (SIGBUS). A symbolic
// link at the path gives ELOOP; a file that is not a regular file of the
// effective user gives not_owned_by_user and is left as it is.
int open_private_shared_file(const char* path, std::uint64_t size, file_descriptor* file,
                             bool* created) noexcept;

// ---- Mapping ----
//
// A mapping is made in steps so that the caller can tell which one failed:
// open the file, read its size, prepare the mapping (the range must lie in
// the file), map the view. A view stays valid after its file is closed and
// until it is unmapped. Offsets of views are multiples of page_size().

enum class mapping_access : std::uint8_t {
  read,           // read only
  read_write,     // writes reach the file and every other mapping of it
  copy_on_write,  // writable; writes stay private to this view
};

// The size of a memory page; read from the system once and kept.
std::uint64_t page_size() noexcept;

// Opens the existing regular file `path` (links followed) for mapping with
// `access` (read_write opens it for writing too); other processes may
// open, read and write it meanwhile. A directory gives EISDIR, any other
// file that is not a regular file EINVAL.
int open_file_for_mapping(const char* path, mapping_access access, file_descriptor* file) noexcept;

// The size of the open file in bytes.
int mapped_file_size(const file_descriptor& file, std::uint64_t* size) noexcept;

// Makes sure the file can back `end` bytes: a file opened for read_write
// shorter than that grows to `end` (zero bytes); for the other kinds a
// range past the end of the file gives EINVAL, so that no access to the
// view can fault. An `end` of 0 gives EINVAL.
int prepare_mapping(const file_descriptor& file, mapping_access access, std::uint64_t end) noexcept;

// Maps `length` bytes of the file from `offset` (a multiple of
// page_size()); `executable` adds the right to run code in the view.
int map_view(const file_descriptor& file, mapping_access access, bool executable,
             std::uint64_t offset, std::uint64_t length, void** base) noexcept;

// Unmaps a view made by map_view with the same `length`.
int unmap_view(void* base, std::uint64_t length) noexcept;

}  // namespace platform
