#pragma once
// Errors of the platform. Every failure of a file, directory, conversion or
// profile step is raised as one of these; the application object shows the
// message text followed by "." in the exception message box. Nothing passes
// error codes between the programs' own operations.

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dos {

// The DOS error codes the machine raises, every one of them: nothing else
// names an error by its number.
enum DosErrorCode : int {
  kFileNotFound = 2,
  kPathNotFound = 3,      // shown as "Invalid filename"
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidAccessCode = 12,  // an open mode DOS does not know
  kInvalidDrive = 15,
  kNotSameDevice = 17,    // a rename across drives
  kNoMoreFiles = 18,      // a directory search that has returned its last entry
  kNotReady = 21,         // a floppy drive without a disk
  kWriteFault = 29,       // the medium did not take what was written
  kReadFault = 30,        // the medium did not give back what was asked for
  kGeneralFailure = 31,   // a disk in the drive that cannot be read (damaged, not a DOS disk)
  kReadBeyondEof = 100,
  kDiskFull = 101,
  kFileNotOpen = 103,     // a file used after it was closed
  kInvalidNumericInput = 106,
  kHostPathTooLong = 206,  // the host file of a DOS path lies beyond the host's longest path
};

// Failures of the medium itself, which DOS asks about ("Abort, Retry, Fail?")
// instead of returning them to the program.
inline bool isCriticalError(int code) { return code == kNotReady || code == kGeneralFailure; }

// The text of an input/output failure by DOS error code: "File not found",
// "Invalid filename", ... and "I/O error %d" for any code without its own text.
std::string ioErrorText(int code);

// Base of every platform error; what() is the text without the final ".".
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message), message_(message) {}
  // The whole text, NUL characters included; what() ends at the first NUL,
  // as a message box shows it.
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// An input/output failure with its DOS error code; the text follows the code
// unless given.
class EInOutError : public Exception {
 public:
  explicit EInOutError(int code) : Exception(ioErrorText(code)), errorCode(code) {}
  // With a text of its own that says more than the code's.
  EInOutError(int code, const std::string& text) : Exception(text), errorCode(code) {}
  int errorCode;
};

// A character device that does not answer (the machine has no serial port,
// printer or clock behind AUX, PRN, COM1-COM4, LPT1-LPT3 and CLOCK$): throws
// EInOutError(kNotReady) with DOS's critical error for it as its text, "Not
// ready error writing device PRN" (or "reading"), where a drive that is not
// ready has the code's own text.
[[noreturn]] void throwDeviceNotReady(const char* device, bool writing);

// "Cannot open file %s"
class EFOpenError : public Exception {
 public:
  explicit EFOpenError(const std::string& name) : Exception("Cannot open file " + name) {}
};

// "Cannot create file %s"
class EFCreateError : public Exception {
 public:
  explicit EFCreateError(const std::string& name) : Exception("Cannot create file " + name) {}
};

// "Stream write error": a stream moved fewer bytes than it was given.
class EWriteError : public Exception {
 public:
  EWriteError() : Exception("Stream write error") {}
};

// "Stream read error": a stream delivered fewer bytes than the file holds.
class EReadError : public Exception {
 public:
  EReadError() : Exception("Stream read error") {}
};

// "'%s' is not a valid integer value"
class EConvertError : public Exception {
 public:
  explicit EConvertError(const std::string& text)
      : Exception("'" + text + "' is not a valid integer value") {}
};

// "Unable to write to %s": a profile (INI) file that cannot be written.
class EIniFileException : public Exception {
 public:
  explicit EIniFileException(const std::string& fileName)
      : Exception("Unable to write to " + fileName) {}
};

// "Division by zero"
class EDivByZero : public Exception {
 public:
  EDivByZero() : Exception("Division by zero") {}
};

// A machine profile or disk image that cannot be used; the text names the
// drive or file and what is wrong with it.
class EMachineError : public Exception {
 public:
  explicit EMachineError(const std::string& message) : Exception(message) {}
};

// Raises EMachineError with the message put together from its parts; one
// place for the many checks of a machine's set-up, so each stays a call.
[[noreturn]] void throwMachineError(std::initializer_list<std::string_view> parts);

}  // namespace dos
