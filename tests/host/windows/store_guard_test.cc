/*
 * Checks the two halves of the store guard apart from each other. TakesStoreFault gets hand-made
 * exception records, so nothing is raised, while GuardedCopy runs into a real page without access
 * and must return with the count of bytes stored.
 */
#include "host/windows/store_guard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace host::windows {
namespace {

// The address is filled in even when parameters is below 2, so the rows with 0 or 1 show that the
// count decides whether the address may be used.
EXCEPTION_RECORD Fault(DWORD code, DWORD parameters, std::uintptr_t address) {
  EXCEPTION_RECORD fault{};
  fault.ExceptionCode = code;
  fault.NumberParameters = parameters;
  fault.ExceptionInformation[0] = 1;  // a write
  fault.ExceptionInformation[1] = address;
  return fault;
}

TEST(StoreGuard, TakesOnlyItsOwnFaultInsideTheStoredBytes) {
  constexpr std::uintptr_t first = 0x10000;
  constexpr std::uintptr_t end = 0x10080;
  // The range is half open: 0x1007F is the last address taken, and 0x10080 is refused.
  const struct {
    DWORD code;
    DWORD parameters;
    std::uintptr_t address;
    bool taken;
  } cases[] = {
      {EXCEPTION_IN_PAGE_ERROR, 3, first, true},
      {EXCEPTION_IN_PAGE_ERROR, 3, end - 1, true},
      {EXCEPTION_IN_PAGE_ERROR, 2, first + 5, true},
      {EXCEPTION_IN_PAGE_ERROR, 3, first - 1, false},
      {EXCEPTION_IN_PAGE_ERROR, 3, end, false},
      {EXCEPTION_IN_PAGE_ERROR, 1, first, false},
      {EXCEPTION_ACCESS_VIOLATION, 2, first + 1, true},
      {EXCEPTION_ACCESS_VIOLATION, 2, end, false},
      {EXCEPTION_ACCESS_VIOLATION, 0, first, false},
      {EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TakesStoreFault(Fault(c.code, c.parameters, c.address), first, end), c.taken)
        << std::hex << c.code << " " << c.address;
  }
}

/// Two pages, the second of which faults on any access.
class FaultingPage : public testing::Test {
 protected:
  void SetUp() override {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    page_ = system.dwPageSize;
    memory_ = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, 2 * page_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(memory_, nullptr);
    DWORD previous = 0;
    // Protection works on whole pages, so the first byte that faults is exactly memory_ + page_.
    ASSERT_TRUE(VirtualProtect(memory_ + page_, page_, PAGE_NOACCESS, &previous));
  }
  void TearDown() override { VirtualFree(memory_, 0, MEM_RELEASE); }

  std::size_t page_ = 0;
  std::uint8_t* memory_ = nullptr;
};

// A page that faults stops the copy there, the program goes on, and the
// next copy is guarded as well.
TEST_F(FaultingPage, ACopyStopsAtTheFaultAndTellsHowFarItGot) {
  const std::string data = "ABCDEFGH";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  for (std::size_t before : {3u, 1u, 7u}) {
    // With before = 3, "ABC" fills the first page's last three bytes and "D" faults, so the copy
    // returns 3. The bytes ahead of the fault stay stored.
    std::uint8_t* const target = memory_ + page_ - before;
    EXPECT_EQ(GuardedCopy(target, bytes, data.size()), before);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(target), before), data.substr(0, before));
  }
  // A copy wholly inside the first page, after three faults, still stores all 8 bytes.
  std::uint8_t* const inside = memory_ + 16;
  EXPECT_EQ(GuardedCopy(inside, bytes, data.size()), data.size());
  EXPECT_EQ(std::memcmp(inside, bytes, data.size()), 0);
}

}  // namespace
}  // namespace host::windows
