// Special files that some tests need as root: a block device standing in
// for a board file, entries owned by another user, and a change time that
// a change made now is sure to move.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace harness {

/// The user that owns a foreign entry: nobody.
constexpr uid_t kOtherUser = 65534;

/// Why a test that needs root cannot run here; empty when it can.
std::string WhyNotRoot();

/// A loop block device over a file, detached when destroyed.
class LoopDevice {
 public:
  /// Nothing, with whyNot set, when the system gives no loop device.
  static std::unique_ptr<LoopDevice> Attach(const std::string& backingFile, std::string& whyNot);
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  ~LoopDevice();

  /// Makes a block device node of this device at path.
  void MakeNode(const std::string& path) const;

 private:
  LoopDevice(int fd, dev_t device) : fd_(fd), device_(device) {}
  int fd_;
  dev_t device_;
};

/// Gives an entry, or a symbolic link itself, to an owner.
void SetOwner(const std::string& hostPath, uid_t owner);

/// Waits until the clock that file times come from has passed the change
/// time of hostPath, so that a change made now gives it a new one: the
/// system takes its times from a clock that moves in steps of a few
/// milliseconds.
void LetChangeTimeMove(const std::string& hostPath);

}  // namespace harness
