/*
 * Prepares file system states that ordinary calls cannot give a test: loop devices, foreign owners
 * and a change time that is sure to move. Attach binds a backing file to a free loop device and
 * returns an object that owns the open descriptor; MakeNode then gives that device further names,
 * and destruction detaches it.
 */
#include "harness/special_files.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace harness {

std::string WhyNotRoot() { return geteuid() == 0 ? "" : "needs root (links of another user, devices)"; }

std::unique_ptr<LoopDevice> LoopDevice::Attach(const std::string& backingFile, std::string& whyNot) {
  const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) {
    whyNot = std::string("no loop devices: /dev/loop-control: ") + std::strerror(errno);
    return nullptr;
  }
  const int backing = open(backingFile.c_str(), O_RDWR | O_CLOEXEC);
  if (backing < 0) throw std::runtime_error("cannot open " + backingFile);
  std::unique_ptr<LoopDevice> device;
  // Another process may take the free device first: ask again.
  for (int attempt = 0; attempt < 16 && !device; ++attempt) {
    const int number = ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) {
      whyNot = std::string("no free loop device: ") + std::strerror(errno);
      break;
    }
    struct stat node;
    const std::string name = "/dev/loop" + std::to_string(number);
    // The number 3 means /dev/loop3; where that node is absent, the id is built from the loop
    // major and 3.
    const dev_t id = stat(name.c_str(), &node) == 0 ? node.st_rdev : makedev(LOOP_MAJOR, number);
    const std::string own = backingFile + ".node";
    // mknod fails on an existing name, so a leftover node goes first.
    unlink(own.c_str());
    if (mknod(own.c_str(), S_IFBLK | 0600, id) != 0) {
      whyNot = std::string("cannot make a block device node: ") + std::strerror(errno);
      break;
    }
    const int fd = open(own.c_str(), O_RDWR | O_CLOEXEC);
    // The open descriptor keeps the device reachable without its name.
    unlink(own.c_str());
    if (fd < 0) continue;
    if (ioctl(fd, LOOP_SET_FD, backing) == 0) {
      device.reset(new LoopDevice(fd, id));
      // The device now owns fd, so the close below must be skipped; the loop condition ends the
      // search.
      continue;
    }
    // close may overwrite errno, so it is saved first.
    const int error = errno;
    close(fd);
    if (error != EBUSY) {
      whyNot = std::string("cannot attach a loop device: ") + std::strerror(error);
      break;
    }
  }
  // The loop driver holds its own reference to the backing file.
  close(backing);
  close(control);
  return device;
}

LoopDevice::~LoopDevice() {
  ioctl(fd_, LOOP_CLR_FD, 0);
  close(fd_);
}

void LoopDevice::MakeNode(const std::string& path) const {
  if (mknod(path.c_str(), S_IFBLK | 0644, device_) != 0) throw std::runtime_error("mknod " + path);
}

void SetOwner(const std::string& hostPath, uid_t owner) {
  // A group of -1 leaves the group unchanged.
  if (lchown(hostPath.c_str(), owner, static_cast<gid_t>(-1)) != 0) throw std::runtime_error("lchown " + hostPath);
}

void LetChangeTimeMove(const std::string& hostPath) {
  struct stat status;
  if (stat(hostPath.c_str(), &status) != 0) throw std::runtime_error("stat " + hostPath);
  for (;;) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    // An equal time is not enough: a change within the same clock step would get the same stamp.
    if (now.tv_sec > status.st_ctim.tv_sec ||
        (now.tv_sec == status.st_ctim.tv_sec && now.tv_nsec > status.st_ctim.tv_nsec)) {
      return;
    }
    const timespec step{0, 1'000'000};
    nanosleep(&step, nullptr);
  }
}

}  // namespace harness
