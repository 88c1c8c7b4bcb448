// Responses read back from reply texts: the error members every reply
// carries, replies that are not JSON or are hostile, the echo, and each
// response's payload with its required and optional members and their
// types.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/testing/failure_message.h"
#include "kelp/objects/testing/open_workspace.h"
#include "kelp/repository/plain_responses.h"
#include "kelp/repository/responses.h"
#include "kelp/repository/testing/repository_texts.h"

namespace {

using namespace RepositoryAccess;
using kelp_testing::bytes;

RepositoryMessage reply(const std::string& theJson) {
  RepositoryMessage aMessage;
  aMessage.getJson() = kelp_testing::shared(theJson);
  return aMessage;
}

// theRead's summary of the response read from theJson, or the failure.
template <class Response>
std::string readAs(const std::string& theJson,
                   const std::function<std::string(const Response&)>& theRead) {
  std::string aSummary;
  const std::string aFailure = failureOf([&] {
    const Response aResponse(reply(theJson));
    aSummary = theRead(aResponse);
  });
  return aFailure == "(no error)" ? aSummary : aFailure;
}

std::string errors(const RepositoryResponse& theResponse) {
  return bytes(theResponse.getErrorCode()) + "|" + bytes(theResponse.getErrorMsg()) + "|" +
         bytes(theResponse.getErrorArg());
}

using ResponsesTest = kelp_testing::OpenWorkSpaceTest;

TEST_F(ResponsesTest, TheErrorMembersAndRepliesThatAreNotJson) {
  const struct {
    std::string itsJson;
    std::string itsExpected;
  } aCases[] = {
      {"{}", "0||"},
      {"{\"error-code\":\"40132\",\"error-msg\":\"m\",\"error-arg\":\"a\"}", "40132|m|a"},
      {"{\"error-code\":40132}",
       "The type of \"error-code\" is not a string in: \"{\"error-code\":40132}\""},
      {"{\"error-msg\":[]}",
       "The type of \"error-msg\" is not a string in: \"{\"error-msg\":[]}\""},
      {"[1]", "Could not parse response:\n[1]\n"},
      {"", "Could not parse response:\n\n"},
      {"{\"error-code\":\"0\"", "Could not parse response:\n{\"error-code\":\"0\"\n"},
      {"{\"a\":\"\xFF\x80\"}", "0||"},
      {std::string("\xFF\xFE{}", 4), std::string("Could not parse response:\n\xFF\xFE{}\n")},
  };
  for (const auto& aCase : aCases) {
    EXPECT_EQ(readAs<AddContributorResponse>(aCase.itsJson, errors), aCase.itsExpected)
        << aCase.itsJson;
  }
  // Nesting past the reader's limit is an error, not a stack overflow; the
  // message shows the reply's start and its length, not the whole reply.
  const std::string aDeep = "{\"a\":" + std::string(100000, '[');
  EXPECT_EQ(readAs<AddContributorResponse>(aDeep, errors),
            "Could not parse response:\n" + aDeep.substr(0, 1000) +
                "\n(its 100005 bytes; the first 1000 are shown)\n");
  const std::string aLongest = "[" + std::string(999, ' ');
  EXPECT_EQ(readAs<AddContributorResponse>(aLongest, errors),
            "Could not parse response:\n" + aLongest + "\n");
  // An error code does not stop the payload's reading: a required member
  // missing from a failed reply fails all the same.
  EXPECT_EQ(readAs<ListObjectsResponse>("{\"error-code\":\"1\"}", errors),
            "Could not find \"objects\" in object: \"{\"error-code\":\"1\"}\"");
  EXPECT_EQ(readAs<CreateChangeResponse>("{\"error-code\":\"1\"}", errors), "1||");
  EXPECT_EQ(failureOf([] { AddContributorResponse{RepositoryMessage()}; }),
            "RCP nullpointer exception");
}

// A response that leaves its list "objects" unread: its error members,
// the root as it holds the list, and the elements read one at a time
// (twice, the second time from the first again).
class UnreadListResponse : public RepositoryResponse {
 public:
  explicit UnreadListResponse(const RepositoryMessage& theMessage)
      : RepositoryResponse(theMessage, "ListObjectsResponse", "objects") {}
  std::string summary() const {
    std::string aSummary = errors(*this) + " " + kelp_testing::written([&](zqtc::ostream& s) {
                             json::writeObject(s, root());
                           });
    for (int aTime = 0; aTime < 2; ++aTime) {
      aSummary += " ";
      json::ListReader anElements = elements();
      json::Allocator anAllocator;
      for (json::Value anElement; anElements.next(anElement, anAllocator);)
        aSummary +=
            kelp_testing::written([&](zqtc::ostream& s) { json::write(s, anElement); }) + ";";
    }
    return aSummary;
  }
};

// The list left unread is checked with the reply: a malformed one is
// refused as before, and an error member of the wrong type fails showing
// the whole object.
TEST_F(ResponsesTest, AListLeftUnreadIsReadElementByElement) {
  const struct {
    std::string itsJson;
    std::string itsExpected;
  } aCases[] = {
      {"{\"error-code\":\"1\",\"objects\":[{\"a\":\"x\"},[2],\"y\"]}",
       "1|| {\"error-code\":\"1\",\"objects\":[]} {\"a\":\"x\"};[2];\"y\"; "
       "{\"a\":\"x\"};[2];\"y\";"},
      {"{\"objects\":[]}", "0|| {\"objects\":[]}  "},
      {"{\"objects\":{\"a\":[1]}}", "0|| {\"objects\":{\"a\":[1]}}  "},
      {"{}", "0|| {}  "},
      {"{\"objects\":[1,}", "Could not parse response:\n{\"objects\":[1,}\n"},
      {"{\"objects\":[1 2],\"error-code\":\"0\"}",
       "Could not parse response:\n{\"objects\":[1 2],\"error-code\":\"0\"}\n"},
      {"{\"error-code\":1,\"objects\":[1,2]}",
       "The type of \"error-code\" is not a string in: \"{\"error-code\":1,\"objects\":[1,2]}\""},
      {"{\"error-msg\":{},\"objects\":[\"x\"]}",
       "The type of \"error-msg\" is not a string in: \"{\"error-msg\":{},\"objects\":[\"x\"]}\""},
  };
  for (const auto& aCase : aCases) {
    EXPECT_EQ(readAs<UnreadListResponse>(aCase.itsJson,
                                         [](const UnreadListResponse& r) { return r.summary(); }),
              aCase.itsExpected)
        << aCase.itsJson;
  }
}

TEST_F(ResponsesTest, TheEchoGoesToStandardOutputAndTheTraceLog) {
  setParameterValue(parameters::jsonResponse(), zqtc::string("1"));
  setParameterValue(parameters::trace(), zqtc::string("1"));
  const std::string anEcho =
      "<---------- JSON response: CreateChangeResponse\n{\"changeID\":\"C\"}\n"
      "JSON response: CreateChangeResponse ---------->\n";
  testing::internal::CaptureStdout();
  const CreateChangeResponse aResponse(reply("{\"changeID\":\"C\"}"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), anEcho);
  EXPECT_EQ(bytes(traceLog().str()), anEcho);
  EXPECT_EQ(bytes(aResponse.itsChangeId), "C");
  EXPECT_EQ(bytes(aResponse.getJsonText()), "{\"changeID\":\"C\"}");
}

std::string flag(bool theFlag) { return theFlag ? "true" : "false"; }

TEST_F(ResponsesTest, PayloadsWithTheirDefaultsAndFailures) {
  const std::string aUnit =
      "{\"name\":\"du\",\"vendor\":\"v\",\"caption\":\"c\",\"responsible\":\"r\",\"version\":\"1\","
      "\"version_sp\":\"2\",\"version_patch\":\"3\",\"lastUpdate\":\"l\",\"ctlgID\":\"i\","
      "\"sp_CTLG_ID\":\"s\",\"compath\":\"p\"}";
  const std::string anObject = "{\"package\":\"p\",\"name\":\"n\",\"suffix\":\"s\"}";
  const auto exists = [](const ExistsResponse& r) { return flag(r.itsExists); };
  EXPECT_EQ(readAs<ExistsObjectResponse>("{}", exists), "false");
  EXPECT_EQ(readAs<ExistsObjectResponse>("{\"exists\":\"true\"}", exists), "true");
  EXPECT_EQ(readAs<ExistsPackageResponse>("{\"exists\":\"TRUE\"}", exists), "false");
  EXPECT_EQ(readAs<ExistsDeliveryUnitResponse>("{\"exists\":true}", exists),
            "The type of \"exists\" is not a string in: \"{\"exists\":true}\"");
  EXPECT_EQ(readAs<CheckIsDeliveryUnitBrokenResponse>("{\"exists\":\"true\"}", exists), "true");

  const auto version = [](const VersionNumberResponse& r) { return std::to_string(r.itsVersion); };
  EXPECT_EQ(readAs<GetDBSchemaVersionResponse>("{}", version), "0");
  EXPECT_EQ(readAs<GetDBSchemaVersionResponse>("{\"version\":\"38x\"}", version), "38");
  EXPECT_EQ(readAs<GetNumberOfLatestVersionResponse>("{\"version\":\"99999999999\"}", version),
            "2147483647");

  EXPECT_EQ(readAs<GetSupportedExportVersionsResponse>(
                "{\"maxVersion\":\"4\"}",
                [](const GetSupportedExportVersionsResponse& r) {
                  return bytes(r.itsMinRequiredVersion) + "|" + bytes(r.itsMaxVersion);
                }),
            "n/a|4");
  EXPECT_EQ(readAs<DeleteObjectResponse>(
                "{}", [](const DeleteObjectResponse& r) { return bytes(r.itsIsReverted); }),
            "0");

  const auto unit = [](const GetDeliveryUnitResponse& r) {
    return kelp_testing::written(
        [&](zqtc::ostream& s) { printDeliveryUnit(r.itsDeliveryUnit, s); });
  };
  EXPECT_EQ(readAs<GetDeliveryUnitResponse>("{\"deliveryUnit\":" + aUnit + "}", unit),
            "Delivery Unit           : du\nVendor                  : v\n"
            "Caption                 : c\nResponsible             : r\n"
            "Version                 : 1\nVersion SP              : 2\n"
            "Version Patch           : 3\nLast Update             : l\n"
            "CTLG-ID                 : i\nSP-CTLG-ID              : s\n"
            "Compath                 : p\n");
  EXPECT_EQ(readAs<GetDeliveryUnitResponse>("{\"deliveryUnit\":{\"name\":\"du\"}}", unit),
            "Could not find \"vendor\" in object: \"{\"name\":\"du\"}\"");
  EXPECT_EQ(readAs<GetDeliveryUnitResponse>("{\"deliveryUnit\":\"du\"}", unit)
                .rfind("The type of \"deliveryUnit\" is not an object", 0),
            0u);

  const auto objectsOf = [](const ReadObjectsResponse& r) {
    std::string aKeys;
    r.forEachSuccessfulObject([&](const objects::ObjectId& anId) {
      aKeys += bytes(anId.getKey()) + " ";
      return true;
    });
    std::string anErrors;
    r.forEachErrorObject([&](const objects::ObjectId& anId) {
      anErrors += " " + bytes(anId.getKey()) + "=" + bytes(anId.getError().itsErrorCode);
      return true;
    });
    return aKeys + "| " + std::to_string(r.successfulCount()) + " " +
           std::to_string(r.errorCount()) + anErrors;
  };
  EXPECT_EQ(readAs<ReadObjectsResponse>("{\"successfulObjects\":[{\"object\":" + anObject + "}," +
                                            anObject + "],\"errorObjects\":[]}",
                                        objectsOf),
            "p.n.s p.n.s | 2 0");
  // Both lists are read one element at a time, whatever their order.
  EXPECT_EQ(
      readAs<ReadObjectsResponse>(
          "{\"errorObjects\":[{\"object\":" + anObject +
              ",\"error\":{\"error-code\":\"40110\",\"error-msg\":\"m\",\"error-arg\":\"a\"}}],"
              "\"successfulObjects\":[" +
              anObject + "]}",
          objectsOf),
      "p.n.s | 1 1 p.n.s=40110");
  EXPECT_EQ(readAs<ReadObjectsResponse>("{\"successfulObjects\":[]}", objectsOf)
                .rfind("Could not find \"errorObjects\"", 0),
            0u);
  EXPECT_EQ(readAs<ReadObjectsResponse>("{\"successfulObjects\":{},\"errorObjects\":[]}", objectsOf)
                .rfind("The type of \"successfulObjects\" is not a list", 0),
            0u);
  EXPECT_EQ(
      readAs<ReadObjectsResponse>("{\"successfulObjects\":[],\"errorObjects\":[1]}", objectsOf),
      "The type is wrong");
  EXPECT_EQ(readAs<ReadObjectsResponse>(
                "{\"successfulObjects\":[{\"package\":\"..\",\"name\":\"n\",\"suffix\":\"\"}],"
                "\"errorObjects\":[]}",
                objectsOf)
                .rfind("Invalid repository object name: ", 0),
            0u);

  const auto packages = [](const ListPackagesResponse& r) {
    std::string aNames;
    for (const auto& aName : r.itsPackages) aNames += bytes(aName) + ";";
    return aNames;
  };
  EXPECT_EQ(readAs<ListPackagesResponse>(
                "{\"packages\":[{\"package\":\"a\",\"description\":\"d\"},{\"package\":\"b\"}]}",
                packages),
            "a;b;");
  EXPECT_EQ(readAs<ListPackagesResponse>("{\"packages\":[]}", packages), "");
  EXPECT_EQ(readAs<ListPackagesResponse>("{\"packages\":{}}", packages)
                .rfind("The type of \"packages\" is not a list", 0),
            0u);
  EXPECT_EQ(readAs<ListRootPackagesResponse>(
                "{\"rootPackages\":[{\"package\":\"r\"}]}",
                [](const ListRootPackagesResponse& r) { return bytes(r.itsPackages.at(0)); }),
            "r");

  const auto history = [](const ListHistoryResponse& r) {
    return kelp_testing::written([&](zqtc::ostream& s) {
      for (const HistoryEntry& anEntry : r.itsHistory) printHistoryEntry(anEntry, s);
    });
  };
  EXPECT_EQ(readAs<ListHistoryResponse>(
                "{\"history\":[{\"activateAt\":\"t3\",\"activatedBy\":\"u\",\"versionId\":\"3\"},"
                "{\"activateAt\":\"t1\",\"activatedBy\":\"u\",\"versionId\":\"1\","
                "\"isDeletion\":\"1\"},{\"activateAt\":\"t12\",\"activatedBy\":\"u\","
                "\"versionId\":\"12abc\",\"isDeletion\":\"true\"}]}",
                history),
            "\t1\tt1\tu\t deletion\n\t3\tt3\tu\n\t12\tt12\tu\n");
  EXPECT_EQ(
      readAs<ListHistoryResponse>("{\"history\":[{\"activateAt\":\"t\",\"activatedBy\":\"u\"}]}",
                                  history),
      "Could not find \"versionId\" in object: \"{\"activateAt\":\"t\",\"activatedBy\":\"u\"}\"");

  const auto types = [](const ListAllObjectTypesResponse& r) {
    const ObjectType& t = r.itsObjectTypes.at(0);
    return flag(t.itsIsFileType) + flag(t.itsUseCData) + flag(t.itsUseBData);
  };
  const std::string aType =
      "\"objectType\":\"t\",\"description\":\"d\",\"fileExtension\":\"e\",\"mimeType\":\"m\"";
  EXPECT_EQ(readAs<ListAllObjectTypesResponse>("{\"objectTypes\":[{" + aType + "}]}", types),
            "falsefalsefalse");
  EXPECT_EQ(
      readAs<ListAllObjectTypesResponse>(
          "{\"objectTypes\":[{" + aType + ",\"useCData\":\"1\",\"useBData\":\"true\"}]}", types),
      "falsetruefalse");
  EXPECT_EQ(readAs<ListAllObjectTypesResponse>(
                "{\"objectTypes\":[{" + aType + ",\"isFileType\":true}]}", types)
                .rfind("The type of \"isFileType\" is not a string", 0),
            0u);

  EXPECT_EQ(readAs<ListInactiveWorkSpacesResponse>(
                "{\"workspaces\":[{\"user\":\"U\",\"workspace\":\"\"},{\"user\":\"V\","
                "\"workspace\":\"my ws\"},{\"user\":\"W\",\"workspace\":\"w\"}]}",
                [](const ListInactiveWorkSpacesResponse& r) {
                  std::string aNames;
                  for (const auto& w : r.itsWorkSpaces)
                    aNames +=
                        bytes(w.itsUser) + "=" + bytes(formatWorkSpaceName(w.itsWorkSpace)) + ";";
                  return aNames;
                }),
            "U=__empty__;V=\"my ws\";W=w;");
  EXPECT_EQ(
      readAs<ListDeliveryUnitsResponse>("{\"deliveryUnits\":[{\"name\":\"a\",\"vendor\":\"v\"}]}",
                                        [](const ListDeliveryUnitsResponse& r) {
                                          return bytes(r.itsDeliveryUnits.at(0).itsName) +
                                                 bytes(r.itsDeliveryUnits.at(0).itsVendor);
                                        }),
      "av");

  const auto object = [](const GetObjectResponse& r) {
    return std::to_string(r.itsMetaData.itsType) + std::to_string(r.itsVersion.itsVersionType) +
           std::to_string(r.itsVersion.itsVersionNr);
  };
  EXPECT_EQ(readAs<GetObjectResponse>("{}", object), "110");
  EXPECT_EQ(readAs<GetObjectResponse>("{\"version\":{\"versionType\":\"3\",\"versionNr\":\"4\"}}",
                                      object),
            "134");
  EXPECT_EQ(
      readAs<WriteObjectResponse>(
          "{\"metadata\":{\"version_id\":\"5\",\"type\":\"2\",\"last_changed_at\":\"t\","
          "\"is_deletion\":\"false\"}}",
          [](const WriteObjectResponse& r) { return std::to_string(r.itsMetaData.itsVersionId); }),
      "5");

  EXPECT_EQ(
      readAs<UnDeployDeliveryUnitResponse>(
          "{\"undeploySummary\":{\"deletedObjectsCount\":\"1\",\"deletedPackagesCount\":\"2\","
          "\"reassignedPackagesCount\":\"3\"}}",
          [](const UnDeployDeliveryUnitResponse& r) {
            return bytes(r.itsDeletedObjectsCount) + bytes(r.itsDeletedPackagesCount) +
                   bytes(r.itsReassignedPackagesCount);
          }),
      "123");
  EXPECT_EQ(readAs<ReadPackageResponse>(
                "{\"package\":\"p\"}",
                [](const ReadPackageResponse& r) { return bytes(r.itsPackage.itsPackage); }),
            "Could not find \"src_system\" in object: \"{\"package\":\"p\"}\"");
  EXPECT_EQ(readAs<GetChangeTrackingStatusResponse>(
                "{\"status\":\"on\"}",
                [](const GetChangeTrackingStatusResponse& r) { return bytes(r.itsStatus); }),
            "on");
  EXPECT_EQ(readAs<GetContentVendorResponse>(
                "{}", [](const GetContentVendorResponse& r) { return bytes(r.itsContentVendor); }),
            "");
}

TEST_F(ResponsesTest, ChangesCheckResultsAndSummaries) {
  const auto change = [](const FindChangesResponse& r) {
    return kelp_testing::written([&](zqtc::ostream& s) {
      for (const Change& aChange : r.itsChanges) printChange(aChange, s, true, true, true);
    });
  };
  EXPECT_EQ(readAs<FindChangesResponse>("{}", change), "");
  EXPECT_EQ(readAs<FindChangesResponse>("{\"changes\":[{\"changeID\":\"C1\"}]}", change),
            "Change:\nChange ID               : C1\nStatus                  : 0 (undefined)\n"
            "Description             : \nCreated at              : \n"
            "Created by              : \nReleased at             : \n"
            "Released by             : \n\nContributors:\n(no contributors)\n\n");
  const std::string anEntryB = "{\"package\":\"p\",\"name\":\"b\",\"suffix\":\"s\"}";
  const std::string anEntryA = "{\"package\":\"p\",\"name\":\"a\",\"suffix\":\"\"}";
  EXPECT_EQ(readAs<ReadChangesResponse>(
                "{\"changes\":[{\"status\":\"7\",\"entries\":[" + anEntryB + "," + anEntryA + "," +
                    anEntryB + "],\"contributors\":[{\"user\":\"U\",\"status\":\"3\"}]}]}",
                [](const ReadChangesResponse& r) {
                  return kelp_testing::written([&](zqtc::ostream& s) {
                    printChange(r.itsChanges.at(0), s, false, true, true);
                    printChangeHeader(r.itsChanges.at(0).itsHeader, s);
                  });
                }),
            "Contributors:\nUser                    : U\nStatus                  : 3\n"
            "Description             : \nValidated at            : \n\np/a\np/b.s\n"
            "Change ID               : \nStatus                  : 7\n"
            "Description             : \nCreated at              : \n"
            "Created by              : \nReleased at             : \n"
            "Released by             : \n");
  EXPECT_EQ(readAs<GetAffectedChangesResponse>(
                "{}", [](const GetAffectedChangesResponse&) { return std::string("read"); }),
            "Could not find \"changes\" in object: \"{}\"");
  EXPECT_EQ(readAs<FindChangesResponse>("{\"changes\":[{\"status\":7}]}", change),
            "The type of \"status\" is not a string in: \"{\"status\":7}\"");

  const auto results = [](bool theVerbose) {
    return [theVerbose](const ActivateObjectsResponse& r) {
      return kelp_testing::written(
          [&](zqtc::ostream& s) { printCheckResults(r.itsCheckResults, s, theVerbose); });
    };
  };
  const auto result = [](const char* theName, const char* theSeverity, const char* theMessage,
                         const char* theLocation) {
    return std::string("{\"object\":{\"package\":\"p\",\"name\":\"") + theName +
           "\",\"suffix\":\"\"},\"error-code\":\"9\",\"error-msg\":\"" + theMessage +
           "\",\"location\":\"" + theLocation + "\",\"severity\":\"" + theSeverity +
           "\",\"timestamp\":\"T\"}";
  };
  const std::string aReply = "{\"checkResults\":[" + result("n", "3", "bad (line 12) here", "L") +
                             "," + result("", "4", "done", "") + "," +
                             result("n", "31", "never", "") + "," + result("n", "0", "never", "") +
                             "," + result("m", "2", "no line", "") + "]}";
  const std::string anError =
      "ACTIVATION ERROR: object: \"n.\", package: \"p\", timestamp: T, location: L\n" +
      inWorkSpace("p/n") + " (12): code 9: bad (line 12) here\n";
  EXPECT_EQ(readAs<ActivateObjectsResponse>(aReply, results(false)), anError);
  EXPECT_EQ(readAs<ActivateObjectsResponse>(aReply, results(true)),
            anError +
                "ACTIVATION SUMMARY, timestamp: T\ndone\n"
                "ACTIVATION WARNING: object: \"m.\", package: \"p\", timestamp: T\n" +
                inWorkSpace("p/m") + ": code 9: no line\n");
  EXPECT_EQ(
      readAs<ActivateObjectsResponse>(
          "{\"checkResults\":[{\"object\":{\"package\":\"p\",\"name\":\"\",\"suffix\":\"\"}}]}",
          results(true))
          .rfind("Could not find \"error-code\"", 0),
      0u);

  const std::string aUnit =
      "{\"name\":\"du\",\"vendor\":\"v\",\"caption\":\"\",\"responsible\":\"\",\"version\":\"\","
      "\"version_sp\":\"\",\"version_patch\":\"\",\"lastUpdate\":\"\",\"ctlgID\":\"\","
      "\"sp_CTLG_ID\":\"\",\"compath\":\"\"}";
  const std::string aHeader =
      "{\"exportType\":\"2\",\"exportVersion\":\"4\",\"exportTime\":\"t\","
      "\"sourceSystem\":\"S\",\"languages\":[\"de\",\"fr\"],"
      "\"deliveryUnit\":" +
      aUnit + "}";
  const auto import = [](const ImportFileResponse& r) {
    return kelp_testing::written(
        [&](zqtc::ostream& s) { printImportSummary(r.itsImportSummary, s); });
  };
  const std::string anImport =
      kelp_testing::written([](zqtc::ostream&) {}) +
      "Revert count            : 1\nImport count            : 2\n"
      "Activate count          : 3\nDelete count            : 4\n"
      "Change ID               : \n--\nExport type             : 2 (object list)\n"
      "Export version          : 4\nExport time             : t\n"
      "Source system           : S\nDU check                : \n"
      "Languages               : de fr\nFrom                    : \n"
      "To                      : \n--\nDelivery Unit           : du\n";
  EXPECT_EQ(readAs<ImportFileResponse>("{\"importSummary\":{\"revertCount\":\"1\",\"importCount\":"
                                       "\"2\",\"activateCount\":\"3\",\"deleteCount\":\"4\","
                                       "\"header\":" +
                                           aHeader + "}}",
                                       import)
                .substr(0, anImport.size()),
            anImport);
  EXPECT_EQ(readAs<ImportFileResponse>("{\"importSummary\":{\"revertCount\":\"1\"}}", import),
            "Could not find \"importCount\" in object: \"{\"revertCount\":\"1\"}\"");
  EXPECT_EQ(readAs<ImportMultipleFilesResponse>(
                "{\"importSummary\":{\"revertCount\":\"1\",\"importCount\":\"2\",\"activateCount\":"
                "\"3\",\"deleteCount\":\"4\",\"headers\":[" +
                    aHeader + "," + aHeader + "]}}",
                [](const ImportMultipleFilesResponse& r) {
                  return std::to_string(r.itsImportSummary.itsHeaders.size());
                }),
            "2");
  EXPECT_EQ(readAs<ImportLanguagesResponse>(
                "{\"importLanguageSummary\":{\"textCount\":\"1\",\"importCount\":\"2\","
                "\"packageTextCount\":\"3\",\"header\":" +
                    aHeader + "}}",
                [](const ImportLanguagesResponse& r) {
                  return bytes(r.itsImportLanguageSummary.itsHeader.itsLanguages.at(1));
                }),
            "fr");
  // Counts stay the texts the repository sent, leading zeros and blanks kept.
  const std::string aCounts = kelp_testing::written([](zqtc::ostream&) {}) +
                              "Text count              : 007\nImport count            :  2\n"
                              "Package text count      : 3 \n";
  EXPECT_EQ(readAs<ImportLanguagesResponse>(
                "{\"importLanguageSummary\":{\"textCount\":\"007\",\"importCount\":\" 2\","
                "\"packageTextCount\":\"3 \",\"header\":" +
                    aHeader + "}}",
                [](const ImportLanguagesResponse& r) {
                  return kelp_testing::written([&](zqtc::ostream& s) {
                    printImportLanguageSummary(r.itsImportLanguageSummary, s);
                  });
                })
                .substr(0, aCounts.size()),
            aCounts);

  const auto exported = [](const ExportDeliveryUnitResponse& r) {
    return kelp_testing::written(
        [&](zqtc::ostream& s) { printExportSummary(r.itsExportSummary, s); });
  };
  const std::string aSummary = "{\"exportSummary\":{\"deliveryUnit\":" + aUnit +
                               ",\"packages\":[],\"objects\":[],\"deletedObjects\":[{\"package\":"
                               "\"p\",\"name\":\"d\",\"suffix\":\"s\"}]}}";
  const std::string aPrinted = readAs<ExportDeliveryUnitResponse>(aSummary, exported);
  EXPECT_NE(
      aPrinted.find("\n\nPackages:\nObjects:\nDeleted objects:\nObject                  : d.s\n"
                    "Package                 : p\n\n\n"),
      std::string::npos)
      << aPrinted;
  EXPECT_EQ(aPrinted.substr(aPrinted.size() - 3), "\n\n\n");
  EXPECT_EQ(readAs<ExportDeliveryUnitResponse>(
                "{\"exportSummary\":{\"deliveryUnit\":" + aUnit + ",\"objects\":[]}}", exported)
                .rfind("Could not find \"packages\"", 0),
            0u);
}

}  // namespace
