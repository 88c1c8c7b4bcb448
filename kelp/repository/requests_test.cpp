// Every request's name, kind and JSON body against the member names and
// order of the protocol, then the rules they share: sessions, escaping,
// lists, optional members, "winformat" and the attachments.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/testing/failure_message.h"
#include "kelp/objects/testing/open_workspace.h"
#include "kelp/repository/requests_base.h"
#include "kelp/repository/requests_changes.h"
#include "kelp/repository/requests_delivery_units.h"
#include "kelp/repository/requests_objects.h"
#include "kelp/repository/requests_packages.h"
#include "kelp/repository/testing/repository_texts.h"
#include "zqt/base/sstream.h"

namespace {

using namespace RepositoryAccess;

using kelp_testing::bytes;
using kelp_testing::parts;

zqtc::string z(const char* theText) { return zqtc::string(theText); }

std::string body(const RepositoryRequest& theRequest) {
  return kelp_testing::written([&](zqtc::ostream& theStream) { theRequest.write(theStream); });
}

RCP<zqtc::string> content(const char* theText) { return kelp_testing::shared(theText); }

class RequestsTest : public kelp_testing::OpenWorkSpaceTest {
 protected:
  objects::ObjectId object(const char* theName, const char* theMetaData = nullptr) {
    std::string aJson =
        std::string("{\"package\":\"p\",\"name\":\"") + theName + "\",\"suffix\":\"s\"";
    if (theMetaData != nullptr) aJson += std::string(",\"metadata\":") + theMetaData;
    return objects::ObjectId(parsed(aJson + "}"));
  }
};

const char* const activeMeta =
    "{\"version_id\":\"3\",\"type\":\"1\",\"activated_at\":\"t\",\"activated_by\":\"u\"}";
const char* const inactiveMeta =
    "{\"version_id\":\"3\",\"type\":\"2\",\"last_changed_at\":\"t\",\"is_deletion\":\"false\"}";
const char* const historicalMeta =
    "{\"version_id\":\"3\",\"type\":\"3\",\"activated_at\":\"t\",\"activated_by\":\"u\","
    "\"is_deletion\":\"false\"}";
const std::string objectA = "{\"package\":\"p\",\"name\":\"a\",\"suffix\":\"s\"}";
const std::string objectB = "{\"package\":\"p\",\"name\":\"b\",\"suffix\":\"s\"}";
const std::string active = "\"session\":{\"sessionType\":\"1\"}";
const std::string inactive =
    "\"session\":{\"sessionType\":\"2\",\"owner\":\"U\",\"workspace\":\"W\"}";
const std::string activeMetaJson =
    "{\"edit\":\"true\",\"version_id\":\"3\",\"activated_at\":\"t\",\"activated_by\":\"u\","
    "\"object_status\":\"\",\"change_number\":\"\",\"released_at\":\"\",\"type\":\"1\"}";

std::string opening(const char* theAction, const char* theWhat) {
  return std::string("{\"action\":\"") + theAction + "\",\"what\":\"" + theWhat + "\"";
}

TEST_F(RequestsTest, EveryRequestsNameKindAndBody) {
  const Session anActive;
  const Session anInactive(z("U"), z("W"));
  const objects::ObjectId a = object("a", activeMeta);
  const objects::ObjectId b = object("b");
  const zqtc::vector<objects::ObjectId> ab = {a, b};
  DeliveryUnit aUnit;
  aUnit.itsName = z("du");
  aUnit.itsVendor = z("v");
  aUnit.itsLastUpdate = z("lu");
  Package aPackage;
  aPackage.itsPackage = z("p");
  aPackage.itsSrcSystem = z("SRC");
  ChangeFilter aFilter;
  aFilter.itsContributor = z("C");
  ExportDeliveryUnitArguments anExport;
  anExport.itsDeliveryUnit = z("du");
  anExport.itsVendor = z("v");
  anExport.itsFrom = z("2026-01-01 00:00:00");
  ExportLanguagesArguments aLanguages;
  aLanguages.itsLanguages = {z("de"), z("fr")};
  aLanguages.itsVersion4Export = z("4");
  ImportOptions anImport;
  anImport.itsActivationMode = z("1");
  ObjectSearch aSearch;
  aSearch.itsName = z("n*");
  aSearch.itsTypes = {z("calc")};
  aSearch.itsBySuffix = true;

  const std::string du10 =
      ",\"name\":\"du\",\"vendor\":\"v\",\"caption\":\"\",\"responsible\":\"\",\"version\":\"\","
      "\"version_sp\":\"\",\"version_patch\":\"\"";
  const std::string duTail = ",\"ctlgID\":\"\",\"sp_CTLG_ID\":\"\",\"compath\":\"\"}";
  const std::string package14 =
      ",\"package\":\"p\",\"src_system\":\"SRC\",\"description\":\"\",\"responsible\":\"\","
      "\"orig_lang\":\"\",\"structural\":\"\",\"delivery_unit\":\"\",\"du_vendor\":\"\","
      "\"transportable\":\"\",\"content\":\"\",\"text_collection\":\"\",\"text_status\":\"\","
      "\"text_terminology_domain\":\"\",\"hints_for_translation\":\"\"}";
  const std::string importTail =
      ",\"forceRemove\":\"\",\"autoActivate\":\"\",\"activationMode\":\"1\","
      "\"onlyTestImport\":\"\",\"determineXrefs\":\"\",\"contentProvided\":\"1\"}";

  struct Case {
    std::shared_ptr<RepositoryRequest> itsRequest;
    const char* itsName;
    bool itsWrite;
    std::string itsBody;
  };
  const Case aCases[] = {
      {std::make_shared<GetContentVendorRequest>(), "GetContentVendorRequest", false,
       opening("get", "contentVendor") + "}"},
      {std::make_shared<GetDBSchemaVersionRequest>(), "GetDBSchemaVersionRequest", false,
       "{\"action\":\"get\",\"what\":\"dbSchemaVersion\"}"},
      {std::make_shared<GetSupportedExportVersionsRequest>(), "GetSupportedExportVersionsRequest",
       false, opening("get", "supportedExportVersions") + "}"},
      {std::make_shared<ListInactiveWorkSpacesRequest>(anActive, z("")),
       "ListInactiveWorkSpacesRequest", false,
       opening("list", "inactiveWorkspaces") + "," + active + "}"},
      {std::make_shared<ListInactiveWorkSpacesRequest>(anActive, z("X")),
       "ListInactiveWorkSpacesRequest", false,
       opening("list", "inactiveWorkspaces") + "," + active + ",\"user\":\"X\"}"},
      {std::make_shared<DeleteInactiveWorkSpaceRequest>(anActive, z("X"), z("__empty__")),
       "DeleteInactiveWorkSpaceRequest", true,
       opening("delete", "inactiveWorkspace") + "," + active +
           ", \"user\":\"X\", \"workspace\":\"\"}"},
      // Change tracking.
      {std::make_shared<AddContributorRequest>(z("C1"), z("U")), "AddContributorRequest", true,
       opening("add", "changeContributor") + ",\"changeID\":\"C1\",\"contributor\":\"U\"}"},
      {std::make_shared<CreateChangeRequest>(z("d")), "CreateChangeRequest", true,
       opening("create", "change") + ",\"description\":\"d\"}"},
      {std::make_shared<DeleteChangeRequest>(z("C1")), "DeleteChangeRequest", true,
       opening("delete", "change") + ",\"changeID\":\"C1\"}"},
      {std::make_shared<EditChangeDescriptionRequest>(z("C1"), z("d")),
       "EditChangeDescriptionRequest", true,
       opening("edit", "changeDescription") + ",\"changeID\":\"C1\",\"description\":\"d\"}"},
      {std::make_shared<EditContributorCommentRequest>(z("C1"), z("U"), z("c")),
       "EditContributorCommentRequest", true,
       opening("edit", "contributorComment") +
           ",\"changeID\":\"C1\",\"contributor\":\"U\",\"comment\":\"c\"}"},
      {std::make_shared<FindChangesRequest>(aFilter), "FindChangesRequest", false,
       opening("find", "changes") + ",\"filter\":{\"contributor\":\"C\"}}"},
      {std::make_shared<FindChangesRequest>(ChangeFilter()), "FindChangesRequest", false,
       opening("find", "changes") + ",\"filter\":{}}"},
      {std::make_shared<GetAffectedChangesRequest>(ab), "GetAffectedChangesRequest", false,
       opening("get", "affectedChanges") + ",\"objects\":[" + objectA + ",\n" + objectB + "]}"},
      {std::make_shared<GetChangeTrackingStatusRequest>(), "GetChangeTrackingStatusRequest", false,
       opening("get", "changeTrackingStatus") + "}"},
      {std::make_shared<MergeChangesRequest>(z("S"), z("T")), "MergeChangesRequest", true,
       opening("merge", "changes") + ",\"sourceChangeID\":\"S\",\"targetChangeID\":\"T\"}"},
      {std::make_shared<MoveChangeEntriesRequest>(z("S"), z("T"),
                                                  zqtc::vector<objects::ObjectId>{b}),
       "MoveChangeEntriesRequest", true,
       opening("move", "changeEntries") +
           ",\"sourceChangeID\":\"S\",\"targetChangeID\":\"T\",\"objects\":[" + objectB + "]}"},
      {std::make_shared<ReadChangesRequest>(zqtc::vector<zqtc::string>{z("A"), z("B"), z("C")}),
       "ReadChangesRequest", false,
       opening("read", "changes") + ",\"changeIDs\":[\"A\",\n\"B\",\n\"C\"]}"},
      {std::make_shared<ReleaseChangeRequest>(z("C1")), "ReleaseChangeRequest", true,
       opening("release", "change") + ",\"changeID\":\"C1\"}"},
      {std::make_shared<RemoveContributorRequest>(z("C1"), z("U")), "RemoveContributorRequest",
       true,
       opening("remove", "changeContributor") + ",\"changeID\":\"C1\",\"contributor\":\"U\"}"},
      {std::make_shared<ToggleChangeTrackingRequest>(z("on/off"), true),
       "ToggleChangeTrackingRequest", true,
       opening("set", "changeTracking") + ",\"status\":\"on/off\",\"ignoreOpenChanges\":\"1\"}"},
      {std::make_shared<ValidateContributionRequest>(z("C1"), z("U"), z("c")),
       "ValidateContributionRequest", false,
       opening("validate", "contribution") +
           ",\"changeID\":\"C1\",\"user\":\"U\",\"comment\":\"c\"}"},
      // Delivery units.
      {std::make_shared<CheckIsDeliveryUnitBrokenRequest>(z("du"), z("v")),
       "CheckIsDeliveryUnitBrokenRequest", false,
       opening("check", "isDeliveryUnitBroken") + ",\"name\":\"du\",\"vendor\":\"v\"}"},
      {std::make_shared<CreateDeliveryUnitRequest>(aUnit), "CreateDeliveryUnitRequest", true,
       opening("create", "deliveryUnit") + du10 + duTail},
      {std::make_shared<DeleteDeliveryUnitRequest>(z("du"), z("v")), "DeleteDeliveryUnitRequest",
       true, opening("delete", "deliveryUnit") + ",\"name\":\"du\",\"vendor\":\"v\"}"},
      {std::make_shared<ExistsDeliveryUnitRequest>(z("du"), z("v")), "ExistsDeliveryUnitRequest",
       false, opening("exists", "deliveryUnit") + ",\"name\":\"du\",\"vendor\":\"v\"}"},
      {std::make_shared<ExportDeliveryUnitRequest>(anExport), "ExportDeliveryUnitRequest", false,
       opening("export", "delivery_unit_patch") +
           ",\"delivery_unit\":\"du\",\"du_vendor\":\"v\",\"alias\":\"\",\"file\":\"\","
           "\"provide_content\":\"1\",\"export_summary\":\"\","
           "\"tst_FROM\":\"2026-01-01 00:00:00\"}"},
      {std::make_shared<ExportDeliveryUnitRequest>(ExportDeliveryUnitArguments()),
       "ExportDeliveryUnitRequest", false,
       opening("export", "delivery_unit") +
           ",\"delivery_unit\":\"\",\"du_vendor\":\"\",\"alias\":\"\",\"file\":\"\","
           "\"provide_content\":\"1\",\"export_summary\":\"\"}"},
      {std::make_shared<ExportLanguagesRequest>(aLanguages), "ExportLanguagesRequest", false,
       opening("export", "languages") +
           ",\"delivery_unit\":\"\",\"du_vendor\":\"\",\"alias\":\"\",\"languages\":[\"de\",\n"
           "\"fr\"],\"file\":\"\",\"provide_content\":\"1\",\"version4Export\":\"4\"}"},
      {std::make_shared<GetDeliveryUnitRequest>(z("du"), z("v")), "GetDeliveryUnitRequest", false,
       opening("get", "deliveryUnit") + ",\"name\":\"du\",\"vendor\":\"v\"}"},
      {std::make_shared<ImportFileRequest>(anInactive, z("f.tgz"), anImport, content("x")),
       "ImportFileRequest", true,
       opening("import", "file") + "," + inactive + ",\"filename\":\"f.tgz\"" + importTail},
      {std::make_shared<ImportLanguagesRequest>(anActive, z("l.tgz"), z("0"), content("x")),
       "importLanguagesRequest", true,
       opening("import", "languages") + "," + active +
           ",\"filename\":\"l.tgz\",\"onlyTestImport\":\"0\",\"contentProvided\":\"1\"}"},
      {std::make_shared<ImportMultipleFilesRequest>(
           anActive, zqtc::vector<zqtc::string>{z("f1"), z("f2")}, anImport,
           Attachments{content("1"), content("2")}),
       "ImportMultipleFilesRequest", true,
       opening("import", "fileList") + "," + active + ",\"fileList\":[\"f1\",\n\"f2\"]" +
           importTail},
      {std::make_shared<ListDeliveryUnitsRequest>(), "ListDeliveryUnitRequest", false,
       opening("get", "allDeliveryUnits") + "}"},
      {std::make_shared<UnDeployDeliveryUnitRequest>(anActive, z("du"), z("v")),
       "UnDeployDeliveryUnitRequest", true,
       opening("undeploy", "delivery_unit") + "," + active +
           ",\"delivery_unit\":\"du\",\"du_vendor\":\"v\"}"},
      {std::make_shared<UpdateDeliveryUnitRequest>(aUnit), "UpdateDeliveryUnitRequest", true,
       opening("update", "deliveryUnit") + du10 + ",\"lastUpdate\":\"lu\"" + duTail},
      // Objects.
      {std::make_shared<ActivateObjectsRequest>(anActive, ab, z("3"), z("")),
       "ActivateObjectsRequest", true,
       opening("activate", "objects") + "," + active + ",\"objList\":[" + objectA + ",\n" +
           objectB + "],\"activationMode\":\"3\"}"},
      {std::make_shared<ActivateObjectsRequest>(anActive, zqtc::vector<objects::ObjectId>{}, z("3"),
                                                z("C1")),
       "ActivateObjectsRequest", true,
       opening("activate", "objects") + "," + active +
           ",\"objList\":[],\"activationMode\":\"3\",\"changeID\":\"C1\"}"},
      {std::make_shared<DeleteObjectRequest>(anActive, a), "DeleteObjectRequest", true,
       opening("delete", "object") + "," + active + ",\"object\":" + objectA +
           ",\"metadata\":" + activeMetaJson + "}"},
      {std::make_shared<DeleteObjectRequest>(anActive, object("a", inactiveMeta)),
       "DeleteObjectRequest", true,
       opening("delete", "object") + "," + active + ",\"object\":" + objectA + "}"},
      {std::make_shared<DeleteObjectRequest>(anActive, object("a", historicalMeta)),
       "DeleteObjectRequest", true,
       opening("delete", "object") + "," + active + ",\"object\":" + objectA + "}"},
      {std::make_shared<ExistsObjectRequest>(anActive, a), "ExistsObjectRequest", false,
       opening("exists", "object") + "," + active + ",\"object\":" + objectA + "}"},
      {std::make_shared<FindObjectsRequest>(anActive, aSearch), "FindObjectsRequest", false,
       opening("find", "objects") + "," + active + ",\"name\":\"n*\",\"suffixes\":[\"calc\"]}"},
      {std::make_shared<FindObjectsRequest>(anActive, ObjectSearch{z("p"), z("n"), {}, false}),
       "FindObjectsRequest", false,
       opening("find", "objects") + "," + active + ",\"package\":\"p\",\"name\":\"n\"}"},
      {std::make_shared<ListInactiveObjectsRequest>(
           anInactive, ObjectSearch{z(""), z("n"), {z("t1"), z("t2")}, false}),
       "ListInactiveObjectsRequest", false,
       opening("list", "objects") + "," + inactive +
           ",\"name\":\"n\",\"types\":[\"t1\",\n\"t2\"]}"},
      {std::make_shared<GetNumberOfLatestVersionRequest>(anActive, a),
       "GetNumberOfLatestVersionRequest", false,
       opening("get", "numberOfLatestVersion") + "," + active + ",\"object\":" + objectA + "}"},
      {std::make_shared<ListAllObjectTypesRequest>(z("1")), "ListAllObjectTypesRequest", false,
       opening("list", "allObjectTypes") + ",\"restrict2DesignTimeOnly\":\"1\"}"},
      {std::make_shared<ListHistoryRequest>(a), "ListHistoryRequest", false,
       opening("get", "history") + ",\"object\":" + objectA + "}"},
      {std::make_shared<PullInactiveObjectsRequest>(anActive, zqtc::vector<objects::ObjectId>{a},
                                                    z("U"), z("__empty__")),
       "PullInactiveObjectsRequest", true,
       opening("pull", "inactiveObjects") + "," + active + ",\"objList\":[" + objectA +
           "],\"user\":\"U\",\"workspace\":\"\"}"},
      {std::make_shared<ReadObjectMetadataRequest>(anActive, a), "readObjectMetadataRequest", false,
       opening("read", "objectMetadata") + "," + active + ",\"object\":" + objectA +
           ",\"version\":{\"versionType\":\"1\"}}"},
      {std::make_shared<ReadObjectMetadataRequest>(Session(z("2026")), a),
       "readObjectMetadataRequest", false,
       opening("read", "objectMetadata") +
           ",\"session\":{\"sessionType\":\"4\",\"timestamp\":\"2026\"},\"object\":" + objectA +
           "}"},
      {std::make_shared<ReadObjectRequest>(anActive, a), "ReadObjectRequest", false,
       opening("read", "object") + "," + active + ",\"object\":" + objectA +
           ",\"version\":{\"versionType\":\"1\"},\"winformat\":\"1\"}"},
      {std::make_shared<ReadObjectsRequest>(anActive, ab), "ReadObjectsRequest", false,
       opening("read", "objects") + "," + active + ",\"objects\":[{\"object\":" + objectA +
           "},{\"object\":" + objectB + "}],\"winformat\":\"1\"}"},
      {std::make_shared<RevertObjectsRequest>(anActive, ab), "RevertObjectsRequest", true,
       opening("delete", "revertObjects") + "," + active + ",\"objList\":[" + objectA + ",\n" +
           objectB + "]}"},
      {std::make_shared<WriteObjectRequest>(anActive, object("a", historicalMeta),
                                            RCP<zqtc::string>(), RCP<zqtc::string>()),
       "WriteObjectRequest", true,
       opening("write", "object") + "," + active + ",\"object\":" + objectA +
           ",\"metadata\":" + activeMetaJson +
           ",\"determineReferences\":\"1\",\"xrefList\":[],\"texts\":[],\"content_texts\":[]}"},
      // Packages.
      {std::make_shared<CreatePackageRequest>(aPackage, true), "CreatePackageRequest", true,
       opening("create", "package") +
           ",\"package\":\"p\",\"description\":\"\",\"responsible\":\"\",\"orig_lang\":\"\","
           "\"structural\":\"\",\"delivery_unit\":\"\",\"du_vendor\":\"\",\"text_collection\":\"\","
           "\"text_status\":\"\",\"text_terminology_domain\":\"\",\"hints_for_translation\":\"\","
           "\"texts\":[],\"inherit\":\"1\"}"},
      {std::make_shared<DeletePackageRequest>(z("p"), z("1"), z("0")), "DeletePackageRequest", true,
       opening("delete", "package") +
           ",\"package\":\"p\",\"ignoreInactiveObjects\":\"1\",\"recursively\":\"0\"}"},
      {std::make_shared<ExistsPackageRequest>(z("p")), "ExistsPackageRequest", false,
       opening("exists", "package") + ",\"package\":\"p\"}"},
      {std::make_shared<ListPackagesRequest>(aPackage), "ListPackagesRequest", false,
       opening("list", "packages") + package14},
      {std::make_shared<ListRootPackagesRequest>(), "ListRootPackagesRequest", false,
       opening("list", "rootPackages") + "}"},
      {std::make_shared<ReadPackageRequest>(z("p")), "ReadPackageRequest", false,
       opening("read", "package") + ",\"package\":\"p\"}"},
      {std::make_shared<UpdatePackageRequest>(aPackage), "UpdatePackageRequest", true,
       opening("update", "package") + package14},
  };
  std::set<std::string> aNames;
  for (const Case& aCase : aCases) {
    const RepositoryRequest& aRequest = *aCase.itsRequest;
    EXPECT_EQ(bytes(aRequest.getName()), aCase.itsName);
    EXPECT_EQ(aRequest.isWriteRequest(), aCase.itsWrite) << aCase.itsName;
    EXPECT_EQ(body(aRequest), aCase.itsBody) << aCase.itsName;
    EXPECT_EQ(body(aRequest), body(aRequest)) << aCase.itsName;
    aNames.insert(aCase.itsName);
  }
  EXPECT_EQ(aNames.size(), 54u);
}

TEST_F(RequestsTest, SessionsEscapingAndTheLineEndChoice) {
  zqtc_adp::stringstream aText;
  RepositoryRequest::writeSession(aText, Session(z("U\"1"), z("__empty__")));
  RepositoryRequest::writeSession(aText, Session(z("a/b")));
  EXPECT_EQ(bytes(aText.str()),
            "{\"sessionType\":\"2\",\"owner\":\"U\\\"1\",\"workspace\":\"\"}"
            "{\"sessionType\":\"4\",\"timestamp\":\"a\\/b\"}");
  Session aBad;
  aBad.itsType = 3;
  EXPECT_EQ(failureOf([&] { RepositoryRequest::writeSession(aText, aBad); }),
            "Invalid session type (must be active = 1, inactive = 2 or historical = 4): 3");

  // Texts are escaped; the members sent as they stand keep their bytes,
  // but a quote can no longer end the string and add members of its own
  // (they were written raw).
  EXPECT_EQ(body(CreateChangeRequest(z("a\"b\\c\nd"))),
            opening("create", "change") + ",\"description\":\"a\\\"b\\\\c\\nd\"}");
  EXPECT_EQ(body(ToggleChangeTrackingRequest(z("x\",\"ignoreOpenChanges\":\"1"), false)),
            opening("set", "changeTracking") +
                ",\"status\":\"x\\\",\\\"ignoreOpenChanges\\\":\\\"1\","
                "\"ignoreOpenChanges\":\"0\"}");

  const objects::ObjectId a = object("a");
  for (const char* aLineEnd : {"unix", "UNIX", "WIN", "", static_cast<const char*>(nullptr)}) {
    setParameters(RCP<ParameterStore>(new ParameterStore()));
    if (aLineEnd != nullptr) setParameterValue(parameters::lineEnd(), z(aLineEnd));
    const std::string anExpected =
        aLineEnd != nullptr && (std::string(aLineEnd) == "unix" || std::string(aLineEnd) == "UNIX")
            ? "\"winformat\":\"0\"}"
            : "\"winformat\":\"1\"}";
    const std::string aBody = body(ReadObjectRequest(Session(), a));
    EXPECT_EQ(aBody.substr(aBody.size() - anExpected.size()), anExpected)
        << (aLineEnd ? aLineEnd : "unset");
  }
}

TEST_F(RequestsTest, Attachments) {
  const objects::ObjectId a = object("a");
  RCP<zqtc::string> aText = content("text");
  RCP<zqtc::string> aBinary = content("bin");
  const WriteObjectRequest aBoth(Session(), a, aText, aBinary);
  EXPECT_EQ(parts(aBoth.getCDATA()), std::vector<std::string>{"text"});
  EXPECT_EQ(parts(aBoth.getBDATA()), std::vector<std::string>{"bin"});
  EXPECT_EQ(aBoth.getCDATA().front().get(), aText.get());  // shared, not copied
  const WriteObjectRequest aNone(Session(), a, RCP<zqtc::string>(), RCP<zqtc::string>());
  EXPECT_TRUE(aNone.getCDATA().empty());
  EXPECT_TRUE(aNone.getBDATA().empty());
  EXPECT_EQ(parts(ImportMultipleFilesRequest(Session(), {}, ImportOptions(),
                                             Attachments{content("1"), content("2")})
                      .getBDATA()),
            (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(parts(ImportFileRequest(Session(), z("f"), ImportOptions(), aBinary).getBDATA()),
            std::vector<std::string>{"bin"});
  EXPECT_TRUE(ImportFileRequest(Session(), z("f"), ImportOptions(), aBinary).getCDATA().empty());
  EXPECT_TRUE(GetDBSchemaVersionRequest().getBDATA().empty());
}

}  // namespace
