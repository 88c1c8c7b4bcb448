// The requests of delivery units: their attributes, export and import of
// archives and of language archives, undeployment.
#pragma once

#include "kelp/repository/repository_records.h"
#include "kelp/repository/repository_request.h"

namespace RepositoryAccess {

// The requests that name a delivery unit by name and vendor only.
class DeliveryUnitNameRequest {
 protected:
  DeliveryUnitNameRequest(const zqtc::string& theName, const zqtc::string& theVendor)
      : itsName(theName), itsVendor(theVendor) {}
  void writeNamed(zqtc::ostream& theStream, const char* theAction, const char* theWhat) const;

 private:
  zqtc::string itsName;
  zqtc::string itsVendor;
};

#define KELP_NAMED_DELIVERY_UNIT_REQUEST(Class, Kind)                 \
  class Class : public Kind, private DeliveryUnitNameRequest {        \
   public:                                                            \
    Class(const zqtc::string& theName, const zqtc::string& theVendor) \
        : DeliveryUnitNameRequest(theName, theVendor) {}              \
    void write(zqtc::ostream& theStream) const override;              \
    const zqtc::string& getName() const override;                     \
  };
KELP_NAMED_DELIVERY_UNIT_REQUEST(CheckIsDeliveryUnitBrokenRequest, RepositoryReadRequest)
KELP_NAMED_DELIVERY_UNIT_REQUEST(DeleteDeliveryUnitRequest, RepositoryWriteRequest)
KELP_NAMED_DELIVERY_UNIT_REQUEST(ExistsDeliveryUnitRequest, RepositoryReadRequest)
KELP_NAMED_DELIVERY_UNIT_REQUEST(GetDeliveryUnitRequest, RepositoryReadRequest)
#undef KELP_NAMED_DELIVERY_UNIT_REQUEST

// The requests that send a delivery unit's attributes.
class DeliveryUnitAttributesRequest : public RepositoryWriteRequest {
 protected:
  explicit DeliveryUnitAttributesRequest(const DeliveryUnit& theUnit) : itsUnit(theUnit) {}
  void writeWith(zqtc::ostream& theStream, const char* theAction, bool theLastUpdate) const;

 private:
  DeliveryUnit itsUnit;
};

// Sends every attribute but the last update.
class CreateDeliveryUnitRequest : public DeliveryUnitAttributesRequest {
 public:
  explicit CreateDeliveryUnitRequest(const DeliveryUnit& theUnit)
      : DeliveryUnitAttributesRequest(theUnit) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
};

class UpdateDeliveryUnitRequest : public DeliveryUnitAttributesRequest {
 public:
  explicit UpdateDeliveryUnitRequest(const DeliveryUnit& theUnit)
      : DeliveryUnitAttributesRequest(theUnit) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
};

struct ExportDeliveryUnitArguments {
  zqtc::string itsDeliveryUnit;
  zqtc::string itsVendor;
  zqtc::string itsAlias;
  zqtc::string itsExportSummary;
  zqtc::string itsFrom;            // a patch from this time when not empty
  zqtc::string itsTo;              // optional
  zqtc::string itsReleasedOnly;    // optional
  zqtc::string itsDuCheck;         // optional
  zqtc::string itsVersion4Export;  // optional
};

class ExportDeliveryUnitRequest : public RepositoryReadRequest {
 public:
  explicit ExportDeliveryUnitRequest(const ExportDeliveryUnitArguments& theArguments)
      : itsArguments(theArguments) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  ExportDeliveryUnitArguments itsArguments;
};

struct ExportLanguagesArguments {
  zqtc::string itsDeliveryUnit;
  zqtc::string itsVendor;
  zqtc::string itsAlias;
  zqtc::vector<zqtc::string> itsLanguages;
  zqtc::string itsDuCheck;         // optional
  zqtc::string itsVersion4Export;  // optional
};

class ExportLanguagesRequest : public RepositoryReadRequest {
 public:
  explicit ExportLanguagesRequest(const ExportLanguagesArguments& theArguments)
      : itsArguments(theArguments) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  ExportLanguagesArguments itsArguments;
};

// The options of an archive import, each sent as a text.
struct ImportOptions {
  zqtc::string itsForceRemove;
  zqtc::string itsAutoActivate;
  zqtc::string itsActivationMode;
  zqtc::string itsOnlyTestImport;
  zqtc::string itsDetermineXrefs;
};

class ImportFileRequest : public RepositoryWriteRequest {
 public:
  ImportFileRequest(const Session& theSession, const zqtc::string& theFileName,
                    const ImportOptions& theOptions, const RCP<zqtc::string>& theContent)
      : itsSession(theSession),
        itsFileName(theFileName),
        itsOptions(theOptions),
        itsContent(theContent) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
  // The archive's content.
  Attachments getBDATA() const override;

 private:
  Session itsSession;
  zqtc::string itsFileName;
  ImportOptions itsOptions;
  RCP<zqtc::string> itsContent;
};

class ImportLanguagesRequest : public RepositoryWriteRequest {
 public:
  ImportLanguagesRequest(const Session& theSession, const zqtc::string& theFileName,
                         const zqtc::string& theOnlyTestImport, const RCP<zqtc::string>& theContent)
      : itsSession(theSession),
        itsFileName(theFileName),
        itsOnlyTestImport(theOnlyTestImport),
        itsContent(theContent) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
  Attachments getBDATA() const override;

 private:
  Session itsSession;
  zqtc::string itsFileName;
  zqtc::string itsOnlyTestImport;
  RCP<zqtc::string> itsContent;
};

class ImportMultipleFilesRequest : public RepositoryWriteRequest {
 public:
  // theContents: one per file of theFileNames, in that order.
  ImportMultipleFilesRequest(const Session& theSession,
                             const zqtc::vector<zqtc::string>& theFileNames,
                             const ImportOptions& theOptions, const Attachments& theContents)
      : itsSession(theSession),
        itsFileNames(theFileNames),
        itsOptions(theOptions),
        itsContents(theContents) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
  Attachments getBDATA() const override;

 private:
  Session itsSession;
  zqtc::vector<zqtc::string> itsFileNames;
  ImportOptions itsOptions;
  Attachments itsContents;
};

class ListDeliveryUnitsRequest : public RepositoryReadRequest {
 public:
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
};

class UnDeployDeliveryUnitRequest : public RepositoryWriteRequest {
 public:
  UnDeployDeliveryUnitRequest(const Session& theSession, const zqtc::string& theDeliveryUnit,
                              const zqtc::string& theVendor)
      : itsSession(theSession), itsDeliveryUnit(theDeliveryUnit), itsVendor(theVendor) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  Session itsSession;
  zqtc::string itsDeliveryUnit;
  zqtc::string itsVendor;
};

}  // namespace RepositoryAccess
