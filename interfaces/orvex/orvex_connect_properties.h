// ORVEX_ConnectProperties: the property map an application fills before it
// connects, a value it owns. The map lives on the global malloc allocator
// (or, for a copy, on the source map's); when it cannot be allocated the
// handle is empty: setters do nothing and getters give the default.
#pragma once

namespace ORVEX {
class ConnectProperties;
}

class ORVEX_ConnectProperties {
 public:
  ORVEX_ConnectProperties() noexcept;
  ORVEX_ConnectProperties(const ORVEX_ConnectProperties& other) noexcept;
  ORVEX_ConnectProperties& operator=(const ORVEX_ConnectProperties& other) noexcept;
  ~ORVEX_ConnectProperties();

  // The value is taken as ASCII text.
  void setProperty(const char* name, const char* value) noexcept;
  const char* getProperty(const char* name, const char* defaultValue = nullptr) const noexcept;
  void eraseProperty(const char* name) noexcept;

  // Whether `name` is a connect property the library knows (in any letter
  // case; "SESSIONVARIABLE:" and a name for a session variable) and
  // whether `value` is one its kind reads as written, for a program that
  // refuses a misspelt name or an unreadable value before it connects.
  // `expected`, when given, receives what the property takes ("a number
  // from 0 to 4294967295", ...), null for an unknown name.
  enum class Check { Accepted, UnknownName, UnreadableValue };
  static Check check(const char* name, const char* value, const char** expected = nullptr) noexcept;

  bool isEmpty() const noexcept { return properties_ == nullptr; }
  ORVEX::ConnectProperties* get() const noexcept { return properties_; }

 private:
  ORVEX::ConnectProperties* properties_ = nullptr;  // owned; null: empty handle
};
