// The tool's vocabulary: the 130 canonical parameter names, the 31 action
// words and the 24 WHAT keywords, each one shared string constant.
//
// parameters::workSpace() returns "workSpace", actions::checkOut()
// "checkOut", whats::trackedPackages() "trackedPackages"; the two action
// words that are C++ keywords are actions::delete_() and actions::export_().
// A constant is made on its first call and lives until the process ends;
// every later call returns the same shared string, so store entries made
// from it share its one string object. The texts are case-sensitive keys;
// only the comparisons with what users type ignore case. One thread only.
#pragma once

#include "kelp/base/rcp.h"
#include "zqt/base/string.h"

// The lists keep one name a line (clang-format would pack them).
// clang-format off

// X(name) for every canonical parameter name, in the order of definition.
#define KELP_PARAMETER_NAMES(X) \
  X(compath)                    \
  X(action)                     \
  X(activationMode)             \
  X(active)                     \
  X(alias)                      \
  X(autoActivate)               \
  X(base)                       \
  X(browse)                     \
  X(caption)                    \
  X(changeId)                   \
  X(changeNumber)               \
  X(changeStatus)               \
  X(changeTrackingStatus)       \
  X(clientFormat)               \
  X(content)                    \
  X(contributorStatus)          \
  X(contributor)                \
  X(createdBy)                  \
  X(database)                   \
  X(debug)                      \
  X(debugPaths)                 \
  X(debugKelpignore)            \
  X(deliveryUnit)               \
  X(description)                \
  X(determineXrefs)             \
  X(dUCheck)                    \
  X(sslEncrypt)                 \
  X(exportVersion)              \
  X(fast)                       \
  X(fileName)                   \
  X(force)                      \
  X(forceRemove)                \
  X(from)                       \
  X(getAffectedChanges)         \
  X(helpWhat)                   \
  X(hintsForTranslation)        \
  X(historical)                 \
  X(historicalObject)           \
  X(historicalVersion)          \
  X(hostName)                   \
  X(html)                       \
  X(ignoreLockFile)             \
  X(inactive)                   \
  X(inactiveObjects)            \
  X(inactiveWorkSpace)          \
  X(inactiveWorkSpaceUser)      \
  X(jsonRequest)                \
  X(jsonResponse)               \
  X(key)                        \
  X(language)                   \
  X(lastUpdate)                 \
  X(lineEnd)                    \
  X(local)                      \
  X(log)                        \
  X(major)                      \
  X(mergeTool)                  \
  X(mergeToolConfig)            \
  X(micro)                      \
  X(minor)                      \
  X(noBulkRead)                 \
  X(noCheckOut)                 \
  X(noCommandLog)               \
  X(noCompare)                  \
  X(noConfirm)                  \
  X(noContent)                  \
  X(noControlChars)             \
  X(noDeletePackageRecursively) \
  X(noInherit)                  \
  X(noMultiImport)              \
  X(noRecursive)                \
  X(noTips)                     \
  X(noTrack)                    \
  X(noUnTrack)                  \
  X(object)                     \
  X(onlyTestImport)             \
  X(open)                       \
  X(origLang)                   \
  X(overwrite)                  \
  X(ctlgID)                     \
  X(package)                    \
  X(passWord)                   \
  X(perfTrace)                  \
  X(plain)                      \
  X(readFromStdIn)              \
  X(released)                   \
  X(releasedFrom)               \
  X(releasedTo)                 \
  X(remote)                     \
  X(responsible)                \
  X(search)                     \
  X(simulate)                   \
  X(skip)                       \
  X(sourceChangeId)             \
  X(sourceHostName)             \
  X(sourceKey)                  \
  X(sourcePassWord)             \
  X(sourceReadFromStdIn)        \
  X(sourceUserName)             \
  X(spCTLGID)                   \
  X(srcSystem)                  \
  X(structural)                 \
  X(sslCryptoProvider)          \
  X(sslKeyStore)                \
  X(sslTrustStore)              \
  X(sslValidateCertificate)     \
  X(suffix)                     \
  X(targetChangeId)             \
  X(targetHostName)             \
  X(targetKey)                  \
  X(targetPassWord)             \
  X(targetReadFromStdIn)        \
  X(targetUserName)             \
  X(textCollection)             \
  X(textStatus)                 \
  X(textTerminologyDomain)      \
  X(to)                         \
  X(trace)                      \
  X(transportable)              \
  X(txt)                        \
  X(userName)                   \
  X(vendor)                     \
  X(verbose)                    \
  X(version)                    \
  X(versionPatch)               \
  X(versionSP)                  \
  X(veryFast)                   \
  X(what)                       \
  X(with)                       \
  X(workSpace)                  \
  X(abandoned)

// X(function, text) for every action word.
#define KELP_ACTION_NAMES(X) \
  X(activate, "activate")    \
  X(assign, "assign")        \
  X(checkOut, "checkOut")    \
  X(commit, "commit")        \
  X(create, "create")        \
  X(delete_, "delete")       \
  X(discard, "discard")      \
  X(export_, "export")       \
  X(help, "help")            \
  X(import, "import")        \
  X(list, "list")            \
  X(merge, "merge")          \
  X(mergeTool, "mergeTool")  \
  X(move, "move")            \
  X(push, "push")            \
  X(reBase, "reBase")        \
  X(release, "release")      \
  X(resolve, "resolve")      \
  X(revert, "revert")        \
  X(set, "set")              \
  X(show, "show")            \
  X(status, "status")        \
  X(takeOver, "takeOver")    \
  X(track, "track")          \
  X(transport, "transport")  \
  X(unAssign, "unAssign")    \
  X(unDeploy, "unDeploy")    \
  X(unTrack, "unTrack")      \
  X(update, "update")        \
  X(validate, "validate")    \
  X(version, "version")

// X(name) for every WHAT keyword.
#define KELP_WHAT_NAMES(X) \
  X(activeObjects)         \
  X(allInactiveWorkSpaces) \
  X(allPackages)           \
  X(change)                \
  X(changes)               \
  X(changeTrackingStatus)  \
  X(contributor)           \
  X(deliveryUnit)          \
  X(deliveryUnits)         \
  X(deliveryUnitStatus)    \
  X(exportVersions)        \
  X(history)               \
  X(inactiveObjects)       \
  X(inactiveWorkSpace)     \
  X(inactiveWorkSpaces)    \
  X(languages)             \
  X(object)                \
  X(objects)               \
  X(package)               \
  X(packages)              \
  X(rootPackages)          \
  X(trackedPackages)       \
  X(vendor)                \
  X(workSpace)

// clang-format on

// The name constant's type: parameters::hostName and its siblings.
using NameConstant = const RCP<zqtc::string>& (*)();

#define KELP_DECLARE_NAME(name, ...) const RCP<zqtc::string>& name();

namespace parameters {
KELP_PARAMETER_NAMES(KELP_DECLARE_NAME)
}  // namespace parameters

namespace actions {
KELP_ACTION_NAMES(KELP_DECLARE_NAME)
}  // namespace actions

namespace whats {
KELP_WHAT_NAMES(KELP_DECLARE_NAME)
}  // namespace whats

#undef KELP_DECLARE_NAME
