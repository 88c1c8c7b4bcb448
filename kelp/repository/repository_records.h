// The repository's descriptions of delivery units, packages, object types
// and inactive workspaces as plain records, read from its JSON by the
// rules of record_members.h (every member here required unless marked),
// and their printers: label lines of a 26-character label, the value and a
// line end.
#pragma once

#include "kelp/json/json.h"
#include "zqt/base/ostream.h"
#include "zqt/base/string.h"

namespace RepositoryAccess {

struct DeliveryUnit {
  DeliveryUnit() = default;
  explicit DeliveryUnit(const json::Object& theObject);

  zqtc::string itsName;          // "name"
  zqtc::string itsVendor;        // "vendor"
  zqtc::string itsCaption;       // "caption"
  zqtc::string itsResponsible;   // "responsible"
  zqtc::string itsVersion;       // "version"
  zqtc::string itsVersionSP;     // "version_sp"
  zqtc::string itsVersionPatch;  // "version_patch"
  zqtc::string itsLastUpdate;    // "lastUpdate"
  zqtc::string itsCtlgId;        // "ctlgID"
  zqtc::string itsSpCtlgId;      // "sp_CTLG_ID"
  zqtc::string itsCompath;       // "compath"
};

struct DeliveryUnitId {
  DeliveryUnitId() = default;
  explicit DeliveryUnitId(const json::Object& theObject);

  zqtc::string itsName;
  zqtc::string itsVendor;
};

struct Package {
  Package() = default;
  explicit Package(const json::Object& theObject);

  zqtc::string itsPackage;                // "package"
  zqtc::string itsSrcSystem;              // "src_system"
  zqtc::string itsDescription;            // "description"
  zqtc::string itsResponsible;            // "responsible"
  zqtc::string itsOrigLang;               // "orig_lang"
  zqtc::string itsStructural;             // "structural"
  zqtc::string itsDeliveryUnit;           // "delivery_unit"
  zqtc::string itsDuVendor;               // "du_vendor"
  zqtc::string itsTransportable;          // "transportable"
  zqtc::string itsContent;                // "content"
  zqtc::string itsTextCollection;         // "text_collection"
  zqtc::string itsTextStatus;             // "text_status"
  zqtc::string itsTextTerminologyDomain;  // "text_terminology_domain"
  zqtc::string itsHintsForTranslation;    // "hints_for_translation"
};

struct ObjectType {
  ObjectType() = default;
  explicit ObjectType(const json::Object& theObject);

  zqtc::string itsObjectType;     // "objectType"
  zqtc::string itsDescription;    // "description"
  zqtc::string itsFileExtension;  // "fileExtension"
  zqtc::string itsMimeType;       // "mimeType"
  bool itsIsFileType = false;     // "isFileType", optional
  bool itsUseCData = false;       // "useCData", optional
  bool itsUseBData = false;       // "useBData", optional
};

struct InactiveWorkSpace {
  InactiveWorkSpace() = default;
  explicit InactiveWorkSpace(const json::Object& theObject);

  zqtc::string itsUser;       // "user"
  zqtc::string itsWorkSpace;  // "workspace", may be empty
};

// The "package" member of each element (the package lists of the replies).
void readPackageNames(const json::List& theList, zqtc::vector<zqtc::string>& theNames);

void printDeliveryUnit(const DeliveryUnit& theDeliveryUnit, zqtc::ostream& theStream);
void printPackage(const Package& thePackage, zqtc::ostream& theStream);
// "__empty__" for the empty name, a name with a blank in double quotes,
// any other as it is.
zqtc::string formatWorkSpaceName(const zqtc::string& theWorkSpace);

}  // namespace RepositoryAccess
