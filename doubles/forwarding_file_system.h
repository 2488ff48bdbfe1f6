// A file system that hands every call to another one: a test derives
// from it to watch or change a few calls and keeps the real files
// underneath.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace doubles {

class ForwardingFileSystem : public host::FileSystem {
 public:
  explicit ForwardingFileSystem(host::FileSystem& inner) : inner_(inner) {}

  host::DosError FindFirst(const host::DosPath& dosPath, bool& found) override {
    return inner_.FindFirst(dosPath, found);
  }
  std::string FullPath(const host::DosPath& dosPath) override { return inner_.FullPath(dosPath); }
  std::optional<std::string> HostPathOf(const host::DosPath& dosPath) override { return inner_.HostPathOf(dosPath); }
  host::DosError OpenReadWrite(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) override {
    return inner_.OpenReadWrite(dosPath, file);
  }
  host::DosError Create(const host::DosPath& dosPath, host::CreateMode mode, std::unique_ptr<host::File>& file) override {
    return inner_.Create(dosPath, mode, file);
  }
  host::DosError OpenRead(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) override {
    return inner_.OpenRead(dosPath, file);
  }
  host::DosError OpenAppend(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) override {
    return inner_.OpenAppend(dosPath, file);
  }

 protected:
  host::FileSystem& inner_;
};

}  // namespace doubles
