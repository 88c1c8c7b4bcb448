// The transaction that key rotation and column re-encryption run their SQL
// in: auto-commit and the auto-commit of DDL statements off for the work
// and back as they were after it, with a commit at each end (a rotation
// step's end drops its key id table first); the isolation level raised to
// repeatable read for a re-encryption and set back after it. Nothing here
// rolls back.
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/key_administration/key_operations.h"

namespace ORVEX::KeyAdministration {

ORVEX_Retcode KeyOperations::suspendAutoCommit(bool& savedAutoCommit, bool& savedDDLAutoCommit) {
  const Session::StatementRoles& c = call_.connection;
  const bool autoCommit = c.settings.sessionSettings().autoCommit;
  const bool ddlAutoCommit = c.transaction.isDDLAutocommit();
  if (autoCommit) {
    c.transaction.setAutoCommitForKeyAdministration(false);
  } else if (const ORVEX_Retcode rc = c.transaction.commit(); rc != ORVEX_OK) {
    return rc;
  }
  ORVEX_Retcode result = ORVEX_OK;
  if (ddlAutoCommit) result = c.transaction.setDDLAutocommit(false);
  savedAutoCommit = autoCommit;
  savedDDLAutoCommit = ddlAutoCommit;
  return result;
}

ORVEX_Retcode KeyOperations::restoreAutoCommit(bool autoCommit, bool ddlAutoCommit) {
  const Session::StatementRoles& c = call_.connection;
  if (const ORVEX_Retcode rc = c.transaction.commit(); rc != ORVEX_OK) return rc;
  if (autoCommit) c.transaction.setAutoCommitForKeyAdministration(true);
  return ddlAutoCommit ? c.transaction.setDDLAutocommit(true) : ORVEX_OK;
}

ORVEX_Retcode KeyOperations::endRotationStep(const zqtc::string& keyIdTable, bool autoCommit,
                                             bool ddlAutoCommit, ORVEX_Retcode result,
                                             CheckedRuntimeErrorIndex<const char*> report) {
  if (!keyIdTable.empty()) dropTemporaryTable(keyIdTable);
  const ORVEX_Retcode restored = restoreAutoCommit(autoCommit, ddlAutoCommit);
  if (restored != ORVEX_OK && result == ORVEX_OK) {
    setRuntimeError(report, "Failed to restore auto-commit setting");
    result = restored;
  }
  return result;
}

ORVEX_Retcode KeyOperations::switchToRepeatableRead(int& savedLevel) {
  savedLevel = call_.connection.transaction.getTransactionIsolation();
  if (savedLevel == REPEATABLE_READ) return ORVEX_OK;
  return call_.connection.transaction.setIsolationLevelForKeyAdministration(REPEATABLE_READ);
}

ORVEX_Retcode KeyOperations::restoreIsolationLevel(int level) {
  if (level == REPEATABLE_READ) return ORVEX_OK;
  return call_.connection.transaction.setIsolationLevelForKeyAdministration(level);
}

}  // namespace ORVEX::KeyAdministration
