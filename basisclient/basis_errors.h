// The error definitions of the basis services (codes 2000001 to 2120004).
//
// One getter per definition, named like it, in namespace Basis; each builds
// its record on first use and links it into the process-wide list of
// definitions (zqt/base/error_definition.h). Templates that name $sysrc$ and
// $sysmsg$ get both from Diagnose::appendSystemError
// (basisclient/system/system_error.h). Parameters a raise site adds that
// the template does not name are appended to the rendered message.
#pragma once

#include "zqt/base/error_definition.h"

namespace Basis {

// clang-format off
// Files.
ZQTC_ERROR_DEFINITION(ERR_FILE_GENERIC_ERROR,                 2000001, "Generic file error")
// Synchronisation.
ZQTC_ERROR_DEFINITION(ERR_SYS_MTX_LOCK,                       2010003, "Error in SystemMutex lock: rc=$sysrc$: $sysmsg$")
ZQTC_ERROR_DEFINITION(ERR_SYS_MTX_LOCKED_BY_OTHER,            2010005, "Error in SystemMutex locked by other thread/task $m_pOwner$ $m_lockCount$")
ZQTC_ERROR_DEFINITION(ERR_SYS_SEM_INIT,                       2010012, "Error in SystemSemaphore init: rc=$sysrc$: $sysmsg$")
ZQTC_ERROR_DEFINITION(ERR_SYS_SEM_WAIT,                       2010014, "Error in SystemSemaphore wait: rc=$sysrc$: $sysmsg$")
ZQTC_ERROR_DEFINITION(ERR_SYS_SEM_SIGNAL,                     2010015, "Error in SystemSemaphore signal: rc=$sysrc$: $sysmsg$")
ZQTC_ERROR_DEFINITION(ERR_MUTEX_LOCKED_UNEXPECTED,            2010025, "Error in Mutex destructor: locked unexpected lockCount=$lockCount$ owner=$owner$ ownerName=$ownerName$")
ZQTC_ERROR_DEFINITION(ERR_RWLOCK_LOCKED_UNEXPECTED,           2010046, "Error in RWLock destructor: locked unexpected")
ZQTC_ERROR_DEFINITION(ERR_RWLOCK_NOTENOUGH_SHARED,            2010047, "Error in RWLock not enough shared locks to unlock")
ZQTC_ERROR_DEFINITION(ERR_RWLOCK_TOOMANY_SHARED,              2010048, "Error in RWLock too many shared locks, counter overflow")
ZQTC_ERROR_DEFINITION(ERR_SYS_RW_LOCK,                        2010080, "Error in SystemReadWriteLock rc=$sysrc$: $sysmsg$")
ZQTC_ERROR_DEFINITION(ERR_SYS_RW_LOCKED_UNEXPECTED,           2010081, "Error in SystemReadWriteLock locked unexpected $m_pOwner$ $m_Counter$")
ZQTC_ERROR_DEFINITION(ERR_SYS_EVENT_LOCK,                     2010090, "Error in SystemEvent rc=$sysrc$: $sysmsg$")
// Threads.
ZQTC_ERROR_DEFINITION(ERR_EXEC_THREAD_JOIN_ERR,               2040002, "Thread join error: $reason$; $condition$")
// Memory mappings.
ZQTC_ERROR_DEFINITION(ERR_SYS_MEMORYMAP_OPEN_ERR,             2050030, "Error open memory mapping $name$, rc=$sysrc$: $sysmsg$")
// Crashes.
ZQTC_ERROR_DEFINITION(ERR_BASE_CRASH,                         2100002, "$reason$")
// Trace.
ZQTC_ERROR_DEFINITION(ERR_DIAGNOSE_UNKNOWN_TRACE_LEVEL_ERROR, 2120004, "Unknown TraceLevel: $level$")
// clang-format on

}  // namespace Basis
