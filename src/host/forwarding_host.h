// A host that hands every call to another one. Tests derive from it to
// change a few services (the clock, the console, failures) and keep the
// real file system underneath.
#pragma once

#include "host/host.h"

namespace host {

// The overrides pass their arguments to inner_ unchanged and return its result as it is. A call
// that the inner host makes on itself does not come back through a derived class: replacing Read
// there changes nothing about how the inner ReadLine gets its bytes.
class ForwardingHost : public Host {
 public:
  explicit ForwardingHost(Host& inner) : inner_(inner) {}

  std::optional<std::string> Environment(std::string_view name) override { return inner_.Environment(name); }
  std::vector<std::string> Parameters() override { return inner_.Parameters(); }
  DateTime Now() override { return inner_.Now(); }
  bool FindFirst(std::string_view dosPath) override { return inner_.FindFirst(dosPath); }
  std::string FullPath(std::string_view dosPath) override { return inner_.FullPath(dosPath); }
  // The handle written into file is the inner host's own. A derived class that hands out handles
  // of its own must therefore also override the calls that take one, down to Close, or the inner
  // host gets handles it never gave.
  DosError OpenReadWrite(std::string_view dosPath, FileHandle& file) override {
    return inner_.OpenReadWrite(dosPath, file);
  }
  DosError Create(std::string_view dosPath, CreateMode mode, FileHandle& file) override {
    return inner_.Create(dosPath, mode, file);
  }
  DosError OpenRead(std::string_view dosPath, FileHandle& file) override { return inner_.OpenRead(dosPath, file); }
  DosError OpenAppend(std::string_view dosPath, FileHandle& file) override {
    return inner_.OpenAppend(dosPath, file);
  }
  DosError Seek(FileHandle file, std::uint64_t position) override { return inner_.Seek(file, position); }
  DosError Read(FileHandle file, std::uint8_t* data, std::size_t size, std::size_t& done) override {
    return inner_.Read(file, data, size, done);
  }
  DosError Write(FileHandle file, const std::uint8_t* data, std::size_t size) override {
    return inner_.Write(file, data, size);
  }
  DosError Store(FileHandle file, std::uint64_t position, const std::uint8_t* data, const std::uint8_t* replaced,
                 std::size_t size) override {
    return inner_.Store(file, position, data, replaced, size);
  }
  DosError AtEnd(FileHandle file, bool& atEnd) override { return inner_.AtEnd(file, atEnd); }
  // The same line comes back call after call until it is whole. An override that answers by itself
  // must at some point set line.ended or return an error, or TextFile::ReadLine keeps calling.
  DosError ReadLine(FileHandle file, std::size_t maxLength, TextLine& line) override {
    return inner_.ReadLine(file, maxLength, line);
  }
  DosError WriteLine(FileHandle file, std::string_view text) override { return inner_.WriteLine(file, text); }
  DosError Close(FileHandle file) override { return inner_.Close(file); }
  DosError ConsoleWrite(std::string_view bytes) override { return inner_.ConsoleWrite(bytes); }
  bool ConsoleIsTerminal() override { return inner_.ConsoleIsTerminal(); }
  std::optional<int> QueryCursorRow() override { return inner_.QueryCursorRow(); }
  Charset ConsoleCharset() override { return inner_.ConsoleCharset(); }
  DosError ReadKey(std::uint8_t& key) override { return inner_.ReadKey(key); }
  bool TakeBreak() override { return inner_.TakeBreak(); }

 protected:
  // Not owned: the inner host must outlive this object. Protected, so that an override can add to
  // a service and still call the inner one.
  Host& inner_;
};

}  // namespace host
