#include "kelp/help/help_registry.h"

#include <iterator>
#include <span>

#include "kelp/base/rcp.h"
#include "kelp/base/utils.h"
#include "kelp/help/help_catalogue.h"
#include "zqt/base/map.h"
#include "zqt/base/pair.h"

namespace help {

namespace {

// The command entries in the order of the manual, by anchor.
const char* const kCommandOrder[] = {
    "activate",
    "assign",
    "checkOut",
    "commit",
    "create_change",
    "create_contributor",
    "create_deliveryUnit",
    "create_package",
    "create_workSpace",
    "delete_allInactiveWorkSpaces",
    "delete_change",
    "delete_contributor",
    "delete_deliveryUnit",
    "delete_inactiveWorkSpace",
    "delete_package",
    "discard",
    "export_deliveryUnit",
    "export_languages",
    "import_deliveryUnit",
    "import_languages",
    "list_activeObjects",
    "list_trackedPackages",
    "list_change",
    "list_changes",
    "list_deliveryUnit",
    "list_deliveryUnits",
    "list_history",
    "list_inactiveObjects",
    "list_inactiveWorkSpaces",
    "list_rootPackages",
    "list_packages",
    "merge_changes",
    "mergeTool",
    "move",
    "push",
    "release_change",
    "resolve",
    "revert",
    "set_changeTrackingStatus",
    "show_change",
    "show_changeTrackingStatus",
    "show_deliveryUnit",
    "show_deliveryUnitStatus",
    "show_exportVersions",
    "show_object",
    "show_package",
    "show_vendor",
    "status",
    "takeOver",
    "track_allPackages",
    "track_package",
    "transport_deliveryUnit",
    "transport_languages",
    "unAssign",
    "unDeploy",
    "unTrack_allPackages",
    "unTrack_package",
    "update_change",
    "update_contributor",
    "update_deliveryUnit",
    "update_package",
    "validate_contributor",
    "version",
};

struct Registry {
  zqtc::vector<RCP<RepositoryAccess::AdditionalHelp>> itsTopics;
  zqtc::vector<RCP<RepositoryAccess::CommandHelp>> itsCommands;
  zqtc::vector<const RepositoryAccess::Help*> itsTopicList;
  zqtc::vector<const RepositoryAccess::CommandHelp*> itsCommandList;
};

Registry& registry() {
  static Registry aRegistry;
  return aRegistry;
}

zqtc::string anchorOf(const char* theAction, const char* theWhat) {
  zqtc::string anAnchor(theAction);
  if (*theWhat != '\0') {
    anAnchor.push_back('_');
    anAnchor.append(theWhat);
  }
  return anAnchor;
}

[[noreturn]] void noEntry(const zqtc::string& theAnchor) {
  KELP_FAIL("aFound != aByAnchor.end()", "Internal error: No help entry " << theAnchor);
}

}  // namespace

const zqtc::vector<const RepositoryAccess::Help*>& additionalHelps() {
  return registry().itsTopicList;
}

const zqtc::vector<const RepositoryAccess::CommandHelp*>& commandHelps() {
  return registry().itsCommandList;
}

void registerAdditionalHelps() {
  Registry& aRegistry = registry();
  if (!aRegistry.itsTopics.empty()) return;
  zqtc::vector<RCP<RepositoryAccess::AdditionalHelp>> aTopics;
  for (const TopicText& aTopic : topicTexts()) {
    aTopics.push_back(RCP<RepositoryAccess::AdditionalHelp>(new RepositoryAccess::AdditionalHelp(
        zqtc::string(aTopic.itsName), zqtc::string(aTopic.itsText))));
  }
  zqtc::vector<const RepositoryAccess::Help*> aList;
  for (const RCP<RepositoryAccess::AdditionalHelp>& aTopic : aTopics) aList.push_back(aTopic.get());
  aRegistry.itsTopics = aTopics;
  aRegistry.itsTopicList = aList;
}

ActionSyntax getActionSyntax(const CommandSyntaxTable& theTable, const zqtc::string& theAction,
                             const zqtc::string& theWhat) {
  for (const ActionSyntax& anEntry : theTable) {
    if (utils::equalsIgnoreCase(anEntry.itsAction, theAction) &&
        utils::equalsIgnoreCase(anEntry.itsWhat, theWhat)) {
      return anEntry;
    }
  }
  KELP_FAIL("!aCommandSyntaxVec.empty()",
            "Internal error: Failed to get command syntax for " << theAction << " " << theWhat);
}

void registerCommandHelps() {
  Registry& aRegistry = registry();
  if (!aRegistry.itsCommands.empty()) return;
  const CommandSyntaxTable aTable = buildCommandSyntaxes();

  // Every entry of the catalogue, built from its action's usages.
  zqtc::map<zqtc::string, zqtc::pair<const CommandText*, RCP<RepositoryAccess::CommandHelp>>>
      aByAnchor;
  for (std::span<const CommandText> aGroup :
       {workspaceCommandTexts(), packageCommandTexts(), changeTrackingCommandTexts()}) {
    for (const CommandText& aText : aGroup) {
      const ActionSyntax aSyntax =
          getActionSyntax(aTable, zqtc::string(aText.itsAction), zqtc::string(aText.itsWhat));
      RCP<RepositoryAccess::CommandHelp> anEntry(new RepositoryAccess::CommandHelp(
          aSyntax, zqtc::string(aText.itsSummary), zqtc::string(aText.itsDescription),
          zqtc::string(aText.itsOptions), zqtc::string(aText.itsExamples)));
      const zqtc::string anAnchor = anchorOf(aText.itsAction, aText.itsWhat);
      if (!aByAnchor.try_emplace(anAnchor, &aText, anEntry).second) {
        KELP_FAIL("aNew", "Internal error: Two help entries " << anAnchor);
      }
    }
  }
  if (aByAnchor.size() != std::size(kCommandOrder)) {
    KELP_FAIL("aComplete", "Internal error: " << aByAnchor.size() << " help entries for "
                                              << std::size(kCommandOrder) << " commands");
  }

  // The related lists may name entries of any group.
  for (auto& anEntry : aByAnchor) {
    zqtc::vector<const RepositoryAccess::CommandHelp*> aRelated;
    for (const char* anAnchor : anEntry.second.first->itsRelated) {
      const auto aFound = aByAnchor.find(zqtc::string(anAnchor));
      if (aFound == aByAnchor.end()) noEntry(zqtc::string(anAnchor));
      aRelated.push_back(aFound->second.second.get());
    }
    anEntry.second.second->setRelated(aRelated);
  }

  zqtc::vector<RCP<RepositoryAccess::CommandHelp>> aCommands;
  zqtc::vector<const RepositoryAccess::CommandHelp*> aList;
  for (const char* anAnchor : kCommandOrder) {
    const auto aFound = aByAnchor.find(zqtc::string(anAnchor));
    if (aFound == aByAnchor.end()) noEntry(zqtc::string(anAnchor));
    aCommands.push_back(aFound->second.second);
    aList.push_back(aFound->second.second.get());
  }
  aRegistry.itsCommands = aCommands;
  aRegistry.itsCommandList = aList;
}

}  // namespace help
