// libFuzzer target: a repository reply of any bytes, unframed as a "repoV2"
// message and, when that passes, read as each response that reads records,
// whose records are then printed into a string stream. No input may make a
// reader look past the received bytes (the sanitizers report it), crash or
// loop without end; refusals are the tool's errors and are taken here. The
// reply's text read with its list "objects" left unread and then read
// element by element must be what a whole reading gives.
#include <cstddef>
#include <cstdint>

#include "kelp/base/parameter_store.h"
#include "kelp/base/perf_trace.h"
#include "kelp/json/json.h"
#include "kelp/repository/responses.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/exception.h"
#include "zqt/base/sstream.h"

namespace {

using namespace RepositoryAccess;

template <class Response, class Print>
void readAndPrint(const RepositoryMessage& theMessage, Print&& thePrint) {
  try {
    const Response aResponse(theMessage);
    zqtc_adp::stringstream aText;
    thePrint(aResponse, aText);
  } catch (const zqtc::exception&) {
  }
}

template <class Response>
void read(const RepositoryMessage& theMessage) {
  readAndPrint<Response>(theMessage, [](const Response&, zqtc::ostream&) {});
}

// The rendering of theText read whole, or with the list "objects" left
// unread and then read into the empty list the root holds for it; "fail"
// for a refused text.
zqtc::string rendering(const zqtc::string& theText, bool theUnread) {
  json::Allocator anAllocator;
  json::Object aRoot;
  json::ListReader anElements;
  const zqtc::string aName("objects");
  if (theUnread
          ? !json::jsonParse(theText.data(), theText.size(), aRoot, anAllocator, aName, anElements)
          : !json::jsonParse(theText.data(), theText.size(), aRoot, anAllocator))
    return zqtc::string("fail");
  for (json::Value anElement; anElements.next(anElement, anAllocator);) {
    const json::Value& aList = aRoot[aName];
    if (aList.t != json::JT_LIST) __builtin_trap();
    aList.u.listValue->push_back(anElement);
  }
  zqtc_adp::stringstream aText;
  json::writeObject(aText, aRoot);
  return aText.str();
}

// The performance trace keeps every event of a run; the events of one input
// are let go after it, so that a long run holds no more than one input's.
struct TraceEventsOfOneInput {
  ~TraceEventsOfOneInput() { PerfTrace::current()->getChildren().clear(); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setParameters(RCP<ParameterStore>(new ParameterStore()));
  // A workspace with empty folder names: object ids derive their file
  // names from it without touching the disk.
  WorkSpace::getWorkSpace() = RCP<WorkSpace>(new WorkSpace());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* theData, std::size_t theSize) {
  const TraceEventsOfOneInput aTraceEvents;
  RepositoryMessage aMessage;
  try {
    aMessage = RepositoryMessage::fromBuffer(reinterpret_cast<const char*>(theData),
                                             static_cast<std::int64_t>(theSize));
  } catch (const zqtc::exception&) {
    return 0;
  }
  if (!(rendering(*aMessage.getJson(), true) == rendering(*aMessage.getJson(), false)))
    __builtin_trap();
  readAndPrint<ActivateObjectsResponse>(aMessage, [](const auto& r, zqtc::ostream& s) {
    printCheckResults(r.itsCheckResults, s, true);
  });
  readAndPrint<FindChangesResponse>(aMessage, [](const auto& r, zqtc::ostream& s) {
    for (const Change& aChange : r.itsChanges) printChange(aChange, s, true, true, false);
  });
  readAndPrint<ExportDeliveryUnitResponse>(
      aMessage, [](const auto& r, zqtc::ostream& s) { printExportSummary(r.itsExportSummary, s); });
  readAndPrint<ImportFileResponse>(
      aMessage, [](const auto& r, zqtc::ostream& s) { printImportSummary(r.itsImportSummary, s); });
  readAndPrint<ImportLanguagesResponse>(aMessage, [](const auto& r, zqtc::ostream& s) {
    printImportLanguageSummary(r.itsImportLanguageSummary, s);
  });
  readAndPrint<ListHistoryResponse>(aMessage, [](const auto& r, zqtc::ostream& s) {
    for (const HistoryEntry& anEntry : r.itsHistory) printHistoryEntry(anEntry, s);
  });
  readAndPrint<GetDeliveryUnitResponse>(
      aMessage, [](const auto& r, zqtc::ostream& s) { printDeliveryUnit(r.itsDeliveryUnit, s); });
  readAndPrint<ReadPackageResponse>(
      aMessage, [](const auto& r, zqtc::ostream& s) { printPackage(r.itsPackage, s); });
  readAndPrint<GetObjectResponse>(aMessage, [](const auto& r, zqtc::ostream& s) {
    r.itsMetaData.print(s);
    r.itsVersion.print(s);
  });
  read<ImportMultipleFilesResponse>(aMessage);
  read<ListObjectsResponse>(aMessage);
  read<ReadObjectsResponse>(aMessage);
  read<ListPackagesResponse>(aMessage);
  read<ListAllObjectTypesResponse>(aMessage);
  read<ListInactiveWorkSpacesResponse>(aMessage);
  read<ListDeliveryUnitsResponse>(aMessage);
  read<UnDeployDeliveryUnitResponse>(aMessage);
  read<GetDBSchemaVersionResponse>(aMessage);
  read<WriteObjectResponse>(aMessage);
  try {
    aMessage.getCDATA();
    aMessage.getBDATA();
  } catch (const zqtc::exception&) {
  }
  return 0;
}
