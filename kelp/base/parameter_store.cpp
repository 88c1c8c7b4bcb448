#include "kelp/base/parameter_store.h"

#include "kelp/base/utils.h"

namespace {

SharedString makeSharedString(const zqtc::string& theText) {
  return SharedString(new zqtc::string(theText));
}

}  // namespace

RCP<ParameterStore>& getParameterStore() {
  static RCP<ParameterStore> aHolder(new ParameterStore());
  return aHolder;
}

void setParameters(RCP<ParameterStore> theStore) { getParameterStore() = theStore; }

ParameterStore& getParameters() { return getParameterStore().getValue(); }

bool isParameterSet(const SharedString& theName) {
  return getParameters().find(theName) != nullptr;
}

const zqtc::string& getParameterValue(const SharedString& theName) {
  const ParameterStore::Values* aValues = getParameters().find(theName);
  if (aValues != nullptr) return aValues->front().getValue();
  static const zqtc::string anEmpty;
  return anEmpty;
}

SharedString getParameter(const SharedString& theName) {
  const ParameterStore::Values* aValues = getParameters().find(theName);
  if (aValues != nullptr) return aValues->front();
  return makeSharedString(zqtc::string());
}

void getParameterValues(const SharedString& theName, zqtc::vector<zqtc::string>& theValues) {
  const ParameterStore::Values* aValues = getParameters().find(theName);
  if (aValues == nullptr) return;
  for (const SharedString& aValue : *aValues) theValues.push_back(aValue.getValue());
}

void setParameter(const SharedString& theName, const SharedString& theValue) {
  getParameters().insert(theName, theValue);
}

void setParameterValue(const SharedString& theName, const zqtc::string& theText) {
  setParameter(theName, makeSharedString(theText));
}

void setParameterValues(const SharedString& theName, const zqtc::vector<zqtc::string>& theTexts) {
  for (const zqtc::string& aText : theTexts) setParameterValue(theName, aText);
}

void setParameterFlag(const SharedString& theName) { setParameterValue(theName, zqtc::string()); }

std::uint64_t eraseParameter(const SharedString& theName) { return getParameters().erase(theName); }

bool matchesIgnoreCase(const SharedString& theConstant, const zqtc::string& theText) {
  return utils::equalsIgnoreCase(theConstant.getValue(), theText);
}

bool matchesKeyword(const SharedString& theValue, const SharedString& theKeyword) {
  return utils::equalsIgnoreCase(theValue.getValue(), theKeyword.getValue());
}

zqtc::ostream& operator<<(zqtc::ostream& theStream, const SharedString& theString) {
  return theStream << theString.getValue();
}
