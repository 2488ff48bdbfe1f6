// The seam between the programs and the machine they run on.
//
// Everything above this interface speaks DOS: paths with drive letters and
// backslashes, DOS error numbers, console rows. It comes in three pieces,
// split by what they serve: the file system (names, and opening files,
// each open file with its own methods), the console device and the
// process. A platform implements all three (PosixHost maps them onto
// Linux); tests put a fake or a fault-injecting piece underneath the
// unchanged program logic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "dos/codepage.h"

namespace host {

/// A DOS error number; 0 means success.
using DosError = int;

namespace dos_error {
constexpr DosError kNone = 0;
constexpr DosError kFileNotFound = 2;
constexpr DosError kPathNotFound = 3;
constexpr DosError kTooManyOpenFiles = 4;
constexpr DosError kAccessDenied = 5;
/// Any host error that has no DOS counterpart of its own.
constexpr DosError kGeneralFailure = 31;
/// An exclusive create found the name taken.
constexpr DosError kFileExists = 80;
constexpr DosError kReadPastEnd = 100;
constexpr DosError kDiskFull = 101;
constexpr DosError kFileNotOpen = 103;
constexpr DosError kWriteProtected = 150;
constexpr DosError kDeviceWriteFault = 160;
constexpr DosError kDeviceReadFault = 161;
constexpr DosError kDeviceFault = 162;
/// The program ran out of memory (the DOS runtime's heap overflow).
constexpr DosError kHeapOverflow = 203;
}  // namespace dos_error

struct DateTime {
  int year = 0;
  int month = 0;      ///< 1..12
  int day = 0;        ///< 1..31
  int dayOfWeek = 0;  ///< 0 = Sunday .. 6 = Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
};

/// How a text file is created.
enum class CreateMode {
  kTruncate,   ///< empty an existing file of that name, or make a new one
  kExclusive,  ///< fail with kFileExists when the name is taken
};

/// A line of a text file as ReadLine gathers it, in one call or in several.
struct TextLine {
  std::string text;    ///< the line's first characters, as many as are kept
  bool cut = false;    ///< characters after those were passed over
  bool ended = false;  ///< the line is whole: its LF, or the end of the file, was reached
  bool atEnd = false;  ///< no line was left; text is empty
};

/// How many bytes of a file one ReadLine call reads at most, so that the
/// caller gets control back within a line that never ends.
constexpr std::size_t kLineReadStretch = 64 * 1024;

/// What a failed file or console operation does; Runtime::Check applies it.
enum class OnFailure {
  kStop,      ///< write the runtime error report and end with the error number
  kTolerate,  ///< leave the error pending for the next IoResult()
  kIgnore,    ///< go on as if it had worked (the error box, the stop report)
};

/// What one store through a file's mapping did.
struct MappedStore {
  /// False when the file has no mapping (a device, or one the system
  /// refuses to map): nothing was stored, and a plain write is the way.
  bool mapped = false;
  /// How many bytes went in before a page faulted.
  std::size_t copied = 0;
  /// The file's length just after the store; UINT64_MAX when it cannot
  /// be told.
  std::uint64_t length = 0;
};

/// The raw methods of one open file: each does what the system does and
/// no more, and the rules of appending, of lines that go in whole, of the
/// end-of-file mark and of putting back a faulted store are written once
/// above them (dos/file_rules.h). Each returns a DOS error number and
/// leaves outputs untouched on failure, unless it says otherwise.
/// Destroying an open file gives it back to the system without a word;
/// Close does so and tells the outcome.
class File {
 public:
  virtual ~File() = default;

  /// Sets the byte position.
  virtual DosError Seek(std::uint64_t position) = 0;
  /// Reads up to size bytes at the position, continuing split transfers;
  /// done tells how many arrived. Fewer than size with no error means the
  /// file ended. After a device error that read nothing the position
  /// moves past the bytes asked for.
  virtual DosError Read(std::uint8_t* data, std::size_t size, std::size_t& done) = 0;
  /// Read, but a split transfer is not continued: what one read of the
  /// system gives. Fewer than size bytes then need not mean the end, so a
  /// caller confirms the end with AtEnd. For the reads ahead of a scan,
  /// which confirm the end anyway.
  virtual DosError ReadSome(std::uint8_t* data, std::size_t size, std::size_t& done) = 0;
  /// Reads up to size bytes at a byte position, continuing split
  /// transfers, and leaves the position alone.
  virtual DosError ReadAt(std::uint64_t position, std::uint8_t* data, std::size_t size, std::size_t& done) = 0;
  /// Writes all size bytes at the position, or fails.
  virtual DosError Write(const std::uint8_t* data, std::size_t size) = 0;
  /// Copies size bytes into the file's mapping at a byte position, for a
  /// record that ends at byte recordEnd; the position stays. Never makes
  /// the file longer: a record that the file no longer holds whole gets
  /// nothing, or its bytes stand past the end where no read sees them.
  /// store tells what went in; a page that faults ends the copy.
  virtual DosError StoreMapped(std::uint64_t position, const std::uint8_t* data, std::size_t size,
                               std::uint64_t recordEnd, MappedStore& store) = 0;
  /// Writes size bytes at a byte position by a plain write of the system,
  /// continuing split transfers, and leaves the position alone; stored
  /// tells how many went in, also when the rest failed.
  virtual DosError WriteAt(std::uint64_t position, const std::uint8_t* data, std::size_t size,
                           std::size_t& stored) = 0;
  /// Puts bytes back where a store just left some of its own: through the
  /// mapping that StoreMapped used when mapped, else by a plain write. A
  /// page that faults takes nothing; nothing is told.
  virtual void PutBack(std::uint64_t position, const std::uint8_t* data, std::size_t size, bool mapped) = 0;
  /// True when the position is at or past the file's length.
  virtual DosError AtEnd(bool& atEnd) = 0;
  /// The file's length now; nothing for a file without one (a device).
  virtual DosError Length(std::optional<std::uint64_t>& length) = 0;
  /// Cuts the file to length bytes.
  virtual DosError Truncate(std::uint64_t length) = 0;
  /// Reads on in the line of a text file that line holds so far (a fresh
  /// TextLine for each line): LF ends it, a CR before the LF is dropped, a
  /// last line without LF counts. At most maxLength characters are kept and
  /// the rest is passed over, so a line of any length takes no more memory.
  /// One call reads at most kLineReadStretch bytes; call again until
  /// line.ended.
  virtual DosError ReadLine(std::size_t maxLength, TextLine& line) = 0;
  /// Writes text followed by CR LF in one piece, continuing split
  /// transfers, at the position, or at the file's end, found by each write
  /// itself, for a file opened for appending. stored tells how many bytes went in, also when
  /// the rest failed; what went in stays.
  virtual DosError WriteLine(std::string_view text, std::size_t& stored) = 0;
  /// Gives the file back; every later operation fails with kFileNotOpen.
  virtual DosError Close() = 0;
};

/// A path as the programs hand it over, and where its text came from.
/// What the user gives (RA, and the program's own names joined to it) may
/// name a host path with a leading "/". What the board's own files give
/// (CONFIG.RA, FILES.RA, the drop file) is a DOS path that stays on the
/// drives: "/" only separates there, and a ".." of it never climbs above
/// the user's directory that it is joined to.
struct DosPath {
  std::string_view text;
  /// How many characters at the start of text are the user's; the rest
  /// came from the board's files.
  std::size_t userPart = std::string_view::npos;
  /// For a path that starts with the board's part: the system directory,
  /// whose drive it is on when it starts at a root and no drive holds the
  /// current directory.
  std::string_view systemPath;

  /// The user's own path.
  template <class T>
    requires std::is_convertible_v<const T&, std::string_view>
  DosPath(const T& text) : text(text) {}

  /// A path that the board's files give whole.
  static DosPath FromBoard(std::string_view text, std::string_view systemPath) {
    DosPath path(text);
    path.userPart = 0;
    path.systemPath = systemPath;
    return path;
  }
  /// The user's directory, its first userPart characters, with a part from
  /// the board's files joined to it.
  static DosPath Joined(std::string_view text, std::size_t userPart) {
    DosPath path(text);
    path.userPart = userPart;
    return path;
  }
  bool StartsOnBoard() const { return userPart == 0; }
};

/// Files and names: DOS paths laid onto the machine's own. An open hands
/// out the file in file and leaves file alone on failure.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// Directory search used as an existence test: found is true when an
  /// entry of any kind matches; the last component may hold the wildcards
  /// * and ?. A name that is not there, or whose directory is not, is no
  /// error; a directory that is there but cannot be searched is one (too
  /// many open files, access denied, a device error), and found is false.
  virtual DosError FindFirst(const DosPath& dosPath, bool& found) = 0;
  /// The full path of a name: current drive and directory in front of a
  /// relative name. A path that is already absolute comes back unchanged,
  /// and so does one that the board's files give when no drive holds the
  /// current directory: handed over again, each names the same file.
  virtual std::string FullPath(const DosPath& dosPath) = 0;
  /// The host's path of a DOS path, to be shown in a message: where an
  /// open would look, its names matched as far as they exist. Nothing
  /// when the path names no host file, or when the host cannot tell.
  virtual std::optional<std::string> HostPathOf(const DosPath& dosPath) = 0;

  // A path that ends in a separator names no file for these (error 3), nor
  // for FindFirst, as on DOS.

  /// Opens an existing file for reading and writing, positioned at 0.
  virtual DosError OpenReadWrite(const DosPath& dosPath, std::unique_ptr<File>& file) = 0;
  /// Creates a text file for writing.
  virtual DosError Create(const DosPath& dosPath, CreateMode mode, std::unique_ptr<File>& file) = 0;
  /// Opens an existing text file for reading.
  virtual DosError OpenRead(const DosPath& dosPath, std::unique_ptr<File>& file) = 0;
  /// Opens an existing text file for appending, positioned at its end,
  /// where every line written lands.
  virtual DosError OpenAppend(const DosPath& dosPath, std::unique_ptr<File>& file) = 0;
};

/// The console device: the standard output, the keyboard and Ctrl-C. The
/// Console above it decides what is written and when; the device only
/// carries it out.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  /// Writes bytes, in the character set OutputCharset names, to the
  /// standard output at once.
  virtual DosError Write(std::string_view bytes) = 0;
  /// True when the standard output is a terminal.
  virtual bool IsTerminal() = 0;
  /// Asks the terminal for the cursor row (1 = top); nothing when no
  /// answer comes in time.
  virtual std::optional<int> QueryCursorRow() = 0;
  /// Moves the cursor to column 1 of row (1 = top) on a terminal that
  /// answered QueryCursorRow.
  virtual DosError MoveToRow(int row) = 0;
  /// Clears from the cursor to the end of its line, likewise.
  virtual DosError ClearToEndOfLine() = 0;
  /// The character set the device takes: the board's code page bytes, or
  /// UTF-8.
  virtual Charset OutputCharset() = 0;
  /// Writes bytes to the standard error, for a message beside the console
  /// output; a failure changes nothing.
  virtual void WriteError(std::string_view bytes) = 0;
  /// Reads one key from the standard input, without echo and without
  /// waiting for Enter. An escape sequence comes back as one key (27),
  /// except the late answer to a cursor query that went unanswered, which
  /// is passed over once; the end of the input comes back as 0.
  virtual DosError ReadKey(std::uint8_t& key) = 0;
  /// True once when Ctrl-C has arrived since the last call. Asked before
  /// every record of a scan, so it must cost little more than a load (a
  /// flag that a signal handler sets).
  virtual bool TakeBreak() = 0;
};

/// The process: its parameters, its environment and the clock.
class Process {
 public:
  virtual ~Process() = default;

  /// The environment entry with exactly this name, or nothing.
  virtual std::optional<std::string> Environment(std::string_view name) = 0;
  /// The command-line parameters (without the program name), as bytes in
  /// the board's code page.
  virtual std::vector<std::string> Parameters() = 0;
  /// The name the program was started by, in lower case and without its
  /// directory, for messages on the standard error.
  virtual std::string ProgramName() = 0;
  /// The cause of the last failure that the host gave as a DOS error, in
  /// the host's own words whatever the user's locale (the C locale's, in
  /// English): a system error's text, or a fixed text for a refusal the
  /// host makes itself. Empty when the host knows none.
  virtual std::string LastFailure() = 0;
  /// The first parameter that the board's code page cannot hold, as the
  /// conversion to it found; nothing when every parameter fits.
  virtual std::optional<UnfitParameter> FirstUnfitParameter() = 0;
  /// The board's code page, as DOSCODEPAGE chose it when the host was made.
  virtual const CodePageChoice& ChosenCodePage() = 0;
  /// The local date and time.
  virtual DateTime Now() = 0;
};

/// Every service the programs take from the machine, in three pieces
/// that a platform implements and a test double replaces one at a time.
struct Host {
  FileSystem& files;
  ConsoleDevice& console;
  Process& process;
};

/// A platform's host, owning its pieces.
class PlatformHost : public Host {
 public:
  PlatformHost(const PlatformHost&) = delete;
  PlatformHost& operator=(const PlatformHost&) = delete;
  virtual ~PlatformHost() = default;

 protected:
  PlatformHost(FileSystem& files, ConsoleDevice& console, Process& process) : Host{files, console, process} {}
};

/// The host of the platform the program was built for, made at the start
/// of main from the command line and what the machine holds (environment,
/// drives, current directory), once for the run. Each platform defines it.
std::unique_ptr<PlatformHost> MakeHost(int argc, char** argv);

}  // namespace host
