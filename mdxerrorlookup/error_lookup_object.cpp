#include "mdxerrorlookup/error_lookup_object.h"

#include <cerrno>
#include <climits>
#include <new>
#include <string>

#include "mdxerrorlookup/class_registration.h"
#include "mdxerrorlookup/help_file.h"
#include "mdxerrorlookup/server_state.h"

namespace MdxErrorLookup {
namespace {

// A copy of the text `text` in `*copy` (null for null): false when there
// is no room.
bool copyText(const char16_t* text, Text* copy) noexcept {
  *copy = nullptr;
  if (text == nullptr) return true;
  *copy = allocateText(text, std::char_traits<char16_t>::length(text));
  return *copy != nullptr;
}

}  // namespace

// ---- The inner object ----

CImpIErrorLookup::CImpIErrorLookup(IUnknown* controlling) noexcept : controlling_(controlling) {}

HRESULT CImpIErrorLookup::QueryInterface(const Identifier& interfaceId, void** object) {
  return controlling_->QueryInterface(interfaceId, object);
}

std::uint32_t CImpIErrorLookup::AddRef() { return static_cast<std::uint32_t>(++references_); }

std::uint32_t CImpIErrorLookup::Release() {
  const std::int32_t left = --references_;
  if (left == 0) delete this;
  return static_cast<std::uint32_t>(left);
}

HRESULT CImpIErrorLookup::GetErrorDescription(HRESULT, std::uint32_t,
                                              const ErrorParameters* parameters, std::uint32_t,
                                              Text* source, Text* description) {
  if (source != nullptr) *source = nullptr;
  if (description != nullptr) *description = nullptr;
  if (source == nullptr || description == nullptr) return E_INVALIDARG;
  if (parameters == nullptr || parameters->arguments == nullptr ||
      (parameters->count != 1 && parameters->count != 2)) {
    return S_OK;
  }
  // With one argument the description would be this library's own text for
  // the lookup id; the library carries no texts of its own.
  if (parameters->count == 1) return DB_E_BADLOOKUPID;
  Text newSource;
  Text newDescription;
  if (!copyText(parameters->arguments[0], &newSource)) return E_OUTOFMEMORY;
  if (!copyText(parameters->arguments[1], &newDescription)) {
    freeText(newSource);
    return E_OUTOFMEMORY;
  }
  *source = newSource;
  *description = newDescription;
  return S_OK;
}

HRESULT CImpIErrorLookup::GetHelpInfo(HRESULT, std::uint32_t lookupId, std::uint32_t,
                                      Text* helpFile, std::uint32_t* helpContext) {
  if (helpFile != nullptr) *helpFile = nullptr;
  if (helpContext != nullptr) *helpContext = lookupId;
  if (helpFile == nullptr || helpContext == nullptr) return E_INVALIDARG;
  try {
    std::string library;
    const int failed = readClassRegistrationValue(MdxProviderClassId, "InprocServer32", "",
                                                  PATH_MAX - 1, &library);
    if (failed == ENOMEM) return E_OUTOFMEMORY;
    if (failed != 0) return E_FAIL;
    return helpFileBeside(library, helpFile);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CImpIErrorLookup::ReleaseErrors(std::uint32_t dynamicErrorId) {
  // Nothing is held for any error.
  return dynamicErrorId == 0 ? E_INVALIDARG : S_OK;
}

// ---- The object handed to clients ----

SCErrorLookup::SCErrorLookup(IUnknown* outer) noexcept : outer_(outer) { countLiveObject(); }

SCErrorLookup::~SCErrorLookup() {
  if (inner_ != nullptr) inner_->Release();
  uncountLiveObject();
}

bool SCErrorLookup::init() noexcept {
  IUnknown* controlling = outer_ != nullptr ? outer_ : static_cast<IErrorLookup*>(this);
  inner_ = new (std::nothrow) CImpIErrorLookup(controlling);
  if (inner_ == nullptr) return false;
  inner_->AddRef();
  return true;
}

void SCErrorLookup::destroy() noexcept { delete this; }

HRESULT SCErrorLookup::QueryInterface(const Identifier& interfaceId, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  if (interfaceId == IUnknownId || interfaceId == IErrorLookupId) {
    *object = static_cast<IErrorLookup*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

std::uint32_t SCErrorLookup::AddRef() { return static_cast<std::uint32_t>(++references_); }

std::uint32_t SCErrorLookup::Release() {
  const std::int32_t left = --references_;
  if (left == 0) destroy();
  return static_cast<std::uint32_t>(left);
}

HRESULT SCErrorLookup::GetErrorDescription(HRESULT error, std::uint32_t lookupId,
                                           const ErrorParameters* parameters, std::uint32_t locale,
                                           Text* source, Text* description) {
  if (inner_ == nullptr) return E_FAIL;
  return inner_->GetErrorDescription(error, lookupId, parameters, locale, source, description);
}

HRESULT SCErrorLookup::GetHelpInfo(HRESULT error, std::uint32_t lookupId, std::uint32_t locale,
                                   Text* helpFile, std::uint32_t* helpContext) {
  if (inner_ == nullptr) return E_FAIL;
  return inner_->GetHelpInfo(error, lookupId, locale, helpFile, helpContext);
}

HRESULT SCErrorLookup::ReleaseErrors(std::uint32_t dynamicErrorId) {
  if (inner_ == nullptr) return E_FAIL;
  return inner_->ReleaseErrors(dynamicErrorId);
}

}  // namespace MdxErrorLookup
