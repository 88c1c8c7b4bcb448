// The interface of the error lookup server: what a provider that loads the
// server's library, mdxerrorlookup.so (installed beside clientlib), needs
// to reach its error lookup object. The library exports the five entry
// points at the end of this file and nothing else; every type, code and
// helper above them is defined here, in the caller.
//
// Rules of the interface:
// * Objects are reached through interfaces, classes of pure virtual
//   operations in a fixed order, never through their own classes. Each
//   interface has an identifier; QueryInterface hands out the interface an
//   identifier names, with one reference added.
// * An object lives while references are held: AddRef adds one, Release
//   takes one away and frees the object at the last. Both return the count
//   left, which is for tracing only. Interfaces are not destroyed through
//   `delete`.
// * Every operation that can fail returns an HRESULT: 0 or a positive
//   value for success, a negative one for failure. An output pointer is set
//   to null whenever the operation does not hand something out.
// * Texts cross the interface as UTF-16 characters ended by a zero, in a
//   block of the C library's heap (allocateText). Whoever receives one owns
//   it and frees it with freeText; null is a text that is not there.
// * The objects are made for one thread at a time (their reference counts
//   are plain counters); the library's own counts of live objects and
//   server locks may be changed from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace MdxErrorLookup {

// ---- Results ----

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
// The error record names a lookup id the server has no text for.
inline constexpr HRESULT DB_E_BADLOOKUPID = static_cast<HRESULT>(0x80040E59u);

// ---- Identifiers of interfaces and classes ----

// 16 bytes in the order of their text form
// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
struct Identifier {
  std::uint8_t bytes[16];

  friend bool operator==(const Identifier& a, const Identifier& b) noexcept {
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
  }
};

// {B2634462-8C0C-4149-9154-05AC44A9E5DF}
inline constexpr Identifier IUnknownId{{0xB2, 0x63, 0x44, 0x62, 0x8C, 0x0C, 0x41, 0x49, 0x91, 0x54,
                                        0x05, 0xAC, 0x44, 0xA9, 0xE5, 0xDF}};
// {E95D37EA-7144-412A-834A-F6CA6275B0E5}
inline constexpr Identifier IClassFactoryId{{0xE9, 0x5D, 0x37, 0xEA, 0x71, 0x44, 0x41, 0x2A, 0x83,
                                             0x4A, 0xF6, 0xCA, 0x62, 0x75, 0xB0, 0xE5}};
// {B674F3D9-7B2F-4C9C-8C7F-FF7A728701AB}
inline constexpr Identifier IErrorLookupId{{0xB6, 0x74, 0xF3, 0xD9, 0x7B, 0x2F, 0x4C, 0x9C, 0x8C,
                                            0x7F, 0xFF, 0x7A, 0x72, 0x87, 0x01, 0xAB}};

// The class of the error lookup object, which this library registers and
// serves: {251E347F-EE31-43D5-931F-9812CECF828A}.
inline constexpr Identifier ErrorLookupClassId{{0x25, 0x1E, 0x34, 0x7F, 0xEE, 0x31, 0x43, 0xD5,
                                                0x93, 0x1F, 0x98, 0x12, 0xCE, 0xCF, 0x82, 0x8A}};
// The class of the MDX provider, whose registration names the library its
// help file sits beside: {B859E888-A7B2-4605-87D2-8D50339A4877}.
inline constexpr Identifier MdxProviderClassId{{0xB8, 0x59, 0xE8, 0x88, 0xA7, 0xB2, 0x46, 0x05,
                                                0x87, 0xD2, 0x8D, 0x50, 0x33, 0x9A, 0x48, 0x77}};

// ---- Texts ----

using Text = char16_t*;

// A new text of the `length` characters at `characters` and a zero; null
// when the heap has no room.
inline Text allocateText(const char16_t* characters, std::size_t length) noexcept {
  if (length >= SIZE_MAX / sizeof(char16_t)) return nullptr;
  auto* text = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
  if (text == nullptr) return nullptr;
  if (length > 0) std::memcpy(text, characters, length * sizeof(char16_t));
  text[length] = u'\0';
  return text;
}

inline void freeText(Text text) noexcept { std::free(text); }

// ---- Interfaces ----

class IUnknown {
 public:
  // Hands out the interface `interfaceId` names in `*object` (one
  // reference added): E_NOINTERFACE when the object has none, E_INVALIDARG
  // for a null `object`.
  virtual HRESULT QueryInterface(const Identifier& interfaceId, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  // A new object of the factory's class, aggregated into `outer` when it is
  // given (then only IUnknown may be asked for), with the interface
  // `interfaceId` names in `*object`.
  virtual HRESULT CreateInstance(IUnknown* outer, const Identifier& interfaceId, void** object) = 0;
  // Adds one server lock (`lock` true) or removes one: while one is held
  // the library must stay loaded.
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// The arguments an error record keeps for its texts, `count` texts at
// `arguments` (a null array has none; a null text is one that is not
// there).
struct ErrorParameters {
  const char16_t* const* arguments;
  std::uint32_t count;
};

class IErrorLookup : public IUnknown {
 public:
  // The source and the description of an error record (`error` its result,
  // `lookupId` its lookup id, `parameters` its arguments, `locale` the
  // language asked for), each a new text or null.
  virtual HRESULT GetErrorDescription(HRESULT error, std::uint32_t lookupId,
                                      const ErrorParameters* parameters, std::uint32_t locale,
                                      Text* source, Text* description) = 0;
  // The help file (a new text or null) and the help context of an error
  // record.
  virtual HRESULT GetHelpInfo(HRESULT error, std::uint32_t lookupId, std::uint32_t locale,
                              Text* helpFile, std::uint32_t* helpContext) = 0;
  // Gives up what is held for the dynamic error `dynamicErrorId`.
  virtual HRESULT ReleaseErrors(std::uint32_t dynamicErrorId) = 0;

 protected:
  ~IErrorLookup() = default;
};

// ---- The library's entry points ----

// An address inside the library, by which its file is found.
using ModuleHandle = const void*;

// The reasons the library's load hook is called with.
inline constexpr std::uint32_t processDetach = 0;
inline constexpr std::uint32_t processAttach = 1;

extern "C" {

// Called when the library is loaded (processAttach) and unloaded
// (processDetach): an attach answers true, the first one keeping `module`;
// every other reason answers false.
bool DllMain(ModuleHandle module, std::uint32_t reason, void* reserved);

// S_OK when no object of the library is alive and no server lock is held,
// else S_FALSE.
HRESULT DllCanUnloadNow();

// A new class factory of `classId` with the interface `interfaceId` names
// (IUnknown or IClassFactory) in `*object`: CLASS_E_CLASSNOTAVAILABLE for
// any class but ErrorLookupClassId, E_NOINTERFACE for another interface,
// E_INVALIDARG for a null `object`, E_OUTOFMEMORY.
HRESULT DllGetClassObject(const Identifier& classId, const Identifier& interfaceId, void** object);

// Writes the registration of ErrorLookupClassId, naming this library's
// file: the user's own file $HOME/.calder/CLSID/{...}, named by the class
// identifier's text form, with the line
// "InprocServer32/(default)=<path of the library>"; E_FAIL on any failure.
HRESULT DllRegisterServer();

// Removes the registration of ErrorLookupClassId; E_FAIL when there is
// none or it cannot be removed.
HRESULT DllUnregisterServer();

}  // extern "C"

}  // namespace MdxErrorLookup
