// The host on Linux: DOS paths through the drive mapping with case-blind
// names, host errors as DOS error numbers, the terminal as the console.
// Each concern has its own header; this one brings them together for the
// programs' entry and the tests.
#pragma once

#include "host/posix/console.h"
#include "host/posix/dos_errors.h"
#include "host/posix/files.h"
#include "host/posix/name_index.h"
#include "host/posix/paths.h"
#include "host/posix/process.h"
#include "host/posix/system_calls.h"
