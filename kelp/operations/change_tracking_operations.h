// The repository operations of change tracking: changes, their
// contributors and entries, and the tracking switch. Every change id is
// sent and handed back in canonical form (normalizeChangeId), user names
// upper-cased; descriptions, comments and other filters as they stand.
// Outputs are assigned only on acceptance (the code "0"; findChanges also
// "40101", none found). Failures raise the operation's message
// (operation_support.h).
#pragma once

#include "kelp/objects/object_id.h"
#include "kelp/repository/change_records.h"
#include "kelp/repository/requests_changes.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace repofun {

// Digits only: the connected database's name, "//" and the id; otherwise
// upper-cased, and "//" put after the third byte of a text longer than 3
// bytes that holds no "//". The empty id stays empty.
void normalizeChangeId(const zqtc::string& theChangeId, zqtc::string& theCanonical);

void createChange(const zqtc::string& theDescription, zqtc::string& theChangeId);
void deleteChange(const zqtc::string& theChangeId, zqtc::string& theChangeIdUsed);
void editChangeDescription(const zqtc::string& theChangeId, const zqtc::string& theDescription,
                           zqtc::string& theChangeIdUsed);
void editContributorComment(const zqtc::string& theChangeId, const zqtc::string& theContributor,
                            const zqtc::string& theComment, zqtc::string& theChangeIdUsed,
                            zqtc::string& theContributorUsed);
// The changes matching theFilter (empty fields select nothing).
void findChanges(const RepositoryAccess::ChangeFilter& theFilter,
                 zqtc::vector<RepositoryAccess::Change>& theChanges, zqtc::string& theChangeIdUsed,
                 zqtc::string& theContributorUsed);
void getAffectedChanges(const zqtc::vector<objects::ObjectId>& theObjects,
                        zqtc::vector<RepositoryAccess::Change>& theChanges);
void getChangeTrackingStatus(zqtc::string& theStatus);
void mergeChanges(const zqtc::string& theSource, const zqtc::string& theTarget,
                  zqtc::string& theSourceUsed, zqtc::string& theTargetUsed);
void moveChangeEntries(const zqtc::string& theSource, const zqtc::string& theTarget,
                       const zqtc::vector<objects::ObjectId>& theObjects,
                       zqtc::string& theSourceUsed, zqtc::string& theTargetUsed);
void readChanges(const zqtc::vector<zqtc::string>& theChangeIds,
                 zqtc::vector<RepositoryAccess::Change>& theChanges);
// The first change of the reply; none raises the out-of-range error.
void readChange(const zqtc::string& theChangeId, RepositoryAccess::Change& theChange);
void releaseChange(const zqtc::string& theChangeId, zqtc::string& theChangeIdUsed);
void removeContributor(const zqtc::string& theChangeId, const zqtc::string& theContributor,
                       zqtc::string& theChangeIdUsed, zqtc::string& theContributorUsed);
void toggleChangeTracking(const zqtc::string& theStatus, bool theIgnoreOpenChanges);
void validateContribution(const zqtc::string& theChangeId, const zqtc::string& theUser,
                          const zqtc::string& theComment, zqtc::string& theChangeIdUsed,
                          zqtc::string& theUserUsed);
void addContributor(const zqtc::string& theChangeId, const zqtc::string& theContributor,
                    zqtc::string& theChangeIdUsed, zqtc::string& theContributorUsed);

}  // namespace repofun
