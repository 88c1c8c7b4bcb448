// The repository operations that carry delivery-unit archives: export of a
// delivery unit and of its languages (the archive is the reply's first
// binary attachment, shared, not copied) and import of archive files
// (each file's bytes a binary attachment of the request). Names and
// vendors follow the rules of delivery_unit_operations.h.
//
// Exports raise their failure for a code other than "0"; imports raise
// only for what fails before or below the reply (reading a file, the
// session, the call) and hand the reply's code, message and argument back
// with the rest of the reply, whatever the code. Imports are write
// requests, run in the connected user's inactive session.
#pragma once

#include <cstdint>

#include "kelp/base/rcp.h"
#include "kelp/repository/change_records.h"
#include "kelp/repository/history_records.h"
#include "kelp/repository/requests_delivery_units.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace repofun {

// The reply's error fields.
struct ReplyError {
  zqtc::string itsErrorCode;
  zqtc::string itsErrorMsg;
  zqtc::string itsErrorArg;
};

// theArguments as the caller gives them (name and vendor before the
// rules); the canonical name and the vendor used go to the outputs.
RCP<zqtc::string> exportDeliveryUnit(
    const RepositoryAccess::ExportDeliveryUnitArguments& theArguments, zqtc::string& theNameUsed,
    zqtc::string& theVendorUsed, RepositoryAccess::ExportSummary& theSummary);
RCP<zqtc::string> exportLanguages(const RepositoryAccess::ExportLanguagesArguments& theArguments,
                                  zqtc::string& theNameUsed, zqtc::string& theVendorUsed);

// Imports the archive at thePath (sent under its file name).
void importFile(const zqtc::string& thePath, const RepositoryAccess::ImportOptions& theOptions,
                ReplyError& theError, zqtc::string& theActivationId, std::uint64_t& theFileSize,
                RepositoryAccess::ImportSummary& theSummary,
                zqtc::vector<RepositoryAccess::CheckResult>& theCheckResults);
void importLanguages(const zqtc::string& thePath, const zqtc::string& theOnlyTestImport,
                     ReplyError& theError, std::uint64_t& theFileSize,
                     RepositoryAccess::ImportLanguageSummary& theSummary);
// Imports the archives at thePaths in one request; each file's size is
// appended to theFileSizes.
void importMultipleFiles(const zqtc::vector<zqtc::string>& thePaths,
                         const RepositoryAccess::ImportOptions& theOptions, ReplyError& theError,
                         zqtc::string& theActivationId, zqtc::vector<std::uint64_t>& theFileSizes,
                         RepositoryAccess::MultipleImportSummary& theSummary,
                         zqtc::vector<RepositoryAccess::CheckResult>& theCheckResults);

}  // namespace repofun
