// The program's one kind of error: a number from 1 to 255 and the place in
// the program from which the failing operation was called.
#pragma once

#include <string_view>

#include "runtime/where.h"

namespace quillfader {

class RunError {
  public:
    explicit RunError(int number, Where where = Where::current())
        : number_(number), where_(where) {}
    // An error that a refusal of the system caused, with the system's code
    // for it (FsFailure::systemCode).
    RunError(int number, int systemCode, Where where)
        : number_(number), systemCode_(systemCode), where_(where) {}

    int number() const { return number_; }
    // 0 when no refusal of the system lies behind the error.
    int systemCode() const { return systemCode_; }
    const Where& where() const { return where_; }
    std::string_view text() const;

  private:
    int number_;
    int systemCode_ = 0;
    Where where_;
};

// The text reported for an error number; "Unprintable error" for numbers
// that have none.
std::string_view errorText(int number);

// Error numbers raised by the program, named where the code raises them.
namespace err {
inline constexpr int IllegalFunctionCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int TypeMismatch = 13;
inline constexpr int OutOfStringSpace = 14;
inline constexpr int DeviceFault = 25;
inline constexpr int InternalError = 51;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIoError = 57;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEndOfFile = 62;
inline constexpr int BadRecordNumber = 63;
inline constexpr int BadFileName = 64;
inline constexpr int TooManyFiles = 67;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int DiskMediaError = 72;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
}  // namespace err

}  // namespace quillfader
