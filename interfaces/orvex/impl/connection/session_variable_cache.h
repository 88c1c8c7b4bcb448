// The session variables of one logical connection, spread over its
// physical sessions.
//
// A reply on one session may report that session variables were set,
// unset or changed; every other session must learn the change with its
// next request, and every session opened later must start with all changes
// since the connect. ORVEX::SessionVariableMap holds the pending changes of
// one owner (the logical connection, or one physical connection, whose
// request builder sends them in the CLIENT INFO part and empties the map).
// ORVEX::SessionVariableMaps hands the maps out and applies each reported
// change to all of them but the reporting session's own.
//
// Rules this file keeps:
// * Names are byte strings compared bytewise (a name that is a prefix of a
//   longer one first); a byte 0 and the empty name are names like others.
//   The last change of a name wins; an unset keeps the name with an empty
//   text and the set flag false, so that the next request sends it without
//   value.
// * Owners hold strong references (SharedReference); the list keeps only
//   weak ones. A map dies with its last owner; its list entry goes at the
//   next update or the next new map, so the list never holds more dead
//   entries than were released since then.
// * A map, an entry or a text that cannot be allocated raises
//   zqtc::bad_alloc; a map that was being changed keeps its old value for
//   that name.
// * Everything is used under the connection's API mutex; only the
//   reference counts are changed atomically.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "interfaces/orvex/impl/protocol/shared_reference.h"
#include "zqt/base/map.h"
#include "zqt/base/string.h"

namespace ORVEX {

// The value of one variable: its text when set; empty text when unset.
struct SessionVariableValue {
  explicit SessionVariableValue(zqtc::allocator& a) noexcept : text(a) {}
  SessionVariableValue(const SessionVariableValue& other, zqtc::allocator& a)
      : text(other.text, a), isSet(other.isSet) {}
  SessionVariableValue(const SessionVariableValue&) = default;

  zqtc::string text;
  bool isSet = false;
};

// The pending changes of one owner, by name. As the request builder sees
// it (SessionVariableCache): the changes in name order, emptied once sent.
class SessionVariableMap : public SessionVariableCache {
 public:
  using Entries = zqtc::map<zqtc::string, SessionVariableValue>;

  explicit SessionVariableMap(zqtc::allocator& a) noexcept : entries_(a) {}
  // A copy of every entry of `other` (names, texts, flags) on `a`.
  SessionVariableMap(const SessionVariableMap& other, zqtc::allocator& a)
      : entries_(other.entries_, a) {}
  SessionVariableMap(const SessionVariableMap&) = delete;
  SessionVariableMap& operator=(const SessionVariableMap&) = delete;

  // Inserts the name, or replaces its text and set flag.
  void change(const char* name, std::size_t nameLength, const char* text, std::size_t textLength,
              bool isSet);

  const Entries& entries() const noexcept { return entries_; }

  bool hasChanges() const noexcept override { return !entries_.empty(); }
  // False past the last change, and for a name or text longer than the
  // CLIENT INFO part can carry (4 GiB), which is never handed out cut.
  bool getChange(std::size_t index, SessionVariableChange& out) const noexcept override;
  void clearChanges() noexcept override { entries_.clear(); }

 private:
  Entries entries_;
};

class SessionVariableMaps {
 public:
  // An empty list on `a` (maps and entries come from it; it must outlive
  // the list and every map).
  explicit SessionVariableMaps(zqtc::allocator& a) noexcept : allocator_(&a) {}
  ~SessionVariableMaps();
  SessionVariableMaps(const SessionVariableMaps&) = delete;
  SessionVariableMaps& operator=(const SessionVariableMaps&) = delete;

  // A new, empty map, listed (at each connect that is not a reconnect).
  SharedReference<SessionVariableMap> createMap();
  // A new map holding a copy of `source`, listed (for a new session).
  SharedReference<SessionVariableMap> copyMap(const SessionVariableMap& source);

  // The name is set to `text` / unset in every live map but `skip` (the
  // reporting session's own map; null: none).
  void set(const char* name, std::size_t nameLength, const char* text, std::size_t textLength,
           const SessionVariableCache* skip);
  void unset(const char* name, std::size_t nameLength, const SessionVariableCache* skip);

  // The number of list entries, dead ones not yet removed included.
  std::size_t entryCount() const noexcept { return count_; }

 private:
  struct Entry {
    Entry* previous;
    Entry* next;
    WeakReference<SessionVariableMap> map;
  };

  void update(const char* name, std::size_t nameLength, const char* text, std::size_t textLength,
              bool isSet, const SessionVariableCache* skip);
  SharedReference<SessionVariableMap> append(SharedReference<SessionVariableMap> map);
  // Unlinks and frees `entry`; returns the one after it.
  Entry* remove(Entry* entry) noexcept;
  void removeExpired() noexcept;

  zqtc::allocator* allocator_;
  Entry* first_ = nullptr;
  Entry* last_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace ORVEX
