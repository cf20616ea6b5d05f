/*
 * Builds the message texts for machine and I/O failures and throws the first two kinds as
 * exceptions, while the last function only returns text for a code.
 */
#include "platform/dos/dos_error.h"

namespace dos {

void throwMachineError(std::initializer_list<std::string_view> parts) {
  std::string message;
  for (std::string_view part : parts) message += part;
  throw EMachineError(message);
}

void throwDeviceNotReady(const char* device, bool writing) {
  // The trailing space separates the device name, which must be a non-null, terminated string.
  std::string text = writing ? "Not ready error writing device " : "Not ready error reading device ";
  throw EInOutError(kNotReady, text + device);
}

std::string ioErrorText(int code) {
  switch (code) {
    case kFileNotFound: return "File not found";
    case kPathNotFound: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kAccessDenied: return "File access denied";
    case kInvalidDrive: return "Invalid drive";
    case kReadBeyondEof: return "Read beyond end of file";
    case kDiskFull: return "Disk full";
    case kInvalidNumericInput: return "Invalid numeric input";
    case kHostPathTooLong: return "Path too long for the host";
    // kNotReady has no case of its own, so only throwDeviceNotReady's message names the device.
    default: return "I/O error " + std::to_string(code);
  }
}

}  // namespace dos
