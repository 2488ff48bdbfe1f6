#include "host/posix/store_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "harness/temp_dir.h"

namespace host {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::uint8_t kData[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

/// A window of three pages onto a file that is then cut to a page and
/// three bytes, as another process would: its third page faults.
class StoreGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fd_ = open((dir_ / "cut.dat").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd_, 0);
    ASSERT_EQ(ftruncate(fd_, 3 * kPage), 0);
    InstallBusErrorHandler();
    void* window = mmap(nullptr, 3 * kPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    ASSERT_NE(window, MAP_FAILED);
    window_ = static_cast<std::uint8_t*>(window);
    ASSERT_EQ(ftruncate(fd_, kPage + 3), 0);
  }
  void TearDown() override {
    if (window_ != nullptr) munmap(window_, 3 * kPage);
    if (fd_ >= 0) close(fd_);
  }

  /// Two stores into the cut page, one after the other: the first goes
  /// in as far as the page before it, the second not at all.
  void FaultTwice() {
    EXPECT_EQ(GuardedCopy(window_ + 2 * kPage - 5, kData, sizeof kData), 5u);
    EXPECT_EQ(GuardedCopy(window_ + 2 * kPage + 10, kData, 4), 0u);
  }

  harness::TempDir dir_;
  int fd_ = -1;
  std::uint8_t* window_ = nullptr;
};

TEST_F(StoreGuardTest, TwoFaultsInARowAreEachReported) {
  FaultTwice();
  EXPECT_EQ(std::memcmp(window_ + 2 * kPage - 5, kData, 5), 0);
  // The guard holds on: a store inside the file goes in whole.
  EXPECT_EQ(GuardedCopy(window_ + 100, kData, sizeof kData), sizeof kData);
  EXPECT_EQ(std::memcmp(window_ + 100, kData, sizeof kData), 0);
}

using StoreGuardDeathTest = StoreGuardTest;

TEST_F(StoreGuardDeathTest, AFaultAfterTheGuardedStoresEndsTheProgram) {
  // No guard is left armed: the same bytes, stored without one, fault as
  // they would without the handler. A jump back into a copy that has
  // returned would go round for ever; the alarm ends that.
  EXPECT_EXIT(
      {
        alarm(10);
        FaultTwice();
        *static_cast<volatile std::uint8_t*>(window_ + 2 * kPage + 10) = 1;
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGBUS), "");
}

}  // namespace
}  // namespace host
