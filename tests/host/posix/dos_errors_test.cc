/*
 * Checks row by row how errno values become DOS error numbers, which can also depend on the
 * operation and on a missing directory.
 */
#include "host/posix/posix_host_fixture.h"

#include <cerrno>

namespace host::posix_test {
namespace {

TEST(DosErrorFromHost, Table) {
  // EIO shows the effect of the operation: 160 for a write, 161 for a read, 162 otherwise. ENOENT
  // turns from 2 into 3 when the directory is missing, while ELOOP stays 31 with the same flag
  // set.
  const struct {
    int hostError;
    Operation operation;
    bool directoryMissing;
    DosError expected;
  } cases[] = {
      {ENOENT, Operation::kOther, false, 2},  {ENOENT, Operation::kOther, true, 3},
      {ENOTDIR, Operation::kOther, false, 3}, {EMFILE, Operation::kOther, false, 4},
      {ENFILE, Operation::kOther, false, 4},  {EACCES, Operation::kOther, false, 5},
      {EPERM, Operation::kWrite, false, 5},   {EISDIR, Operation::kRead, false, 5},
      {ETXTBSY, Operation::kOther, false, 5}, {EEXIST, Operation::kOther, false, 80},
      {EROFS, Operation::kWrite, false, 150}, {EIO, Operation::kWrite, false, 160},
      {EIO, Operation::kRead, false, 161},    {EIO, Operation::kOther, false, 162},
      {ENOSPC, Operation::kWrite, false, 101}, {EDQUOT, Operation::kWrite, false, 101},
      {EFBIG, Operation::kWrite, false, 101}, {EPIPE, Operation::kWrite, false, 31},
      {EINVAL, Operation::kOther, false, 31}, {ELOOP, Operation::kOther, true, 31},
      {ENXIO, Operation::kOther, false, 5},
  };
  for (const auto& c : cases) {
    // The errno is printed because the rows share one expectation.
    EXPECT_EQ(DosErrorFromHost(c.hostError, c.operation, c.directoryMissing), c.expected) << c.hostError;
  }
}

}  // namespace
}  // namespace host::posix_test
