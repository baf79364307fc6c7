// The run-time error that tool functions raise to their caller and that the
// result convention turns into OptStatus/OptString.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pax {

// Error numbers of the run-time errors the tools raise.
enum paxErrNumber : int32_t {
    paxErr_NoNumber = -1,       // a failure found by the code itself
    paxErr_InvalidArgument = 5,
    paxErr_Overflow = 6,
    paxErr_OutOfMemory = 7,
    paxErr_TypeMismatch = 13,
    paxErr_FileNotFound = 53,
    paxErr_PermissionDenied = 70,
    paxErr_PathFileAccess = 75,
    paxErr_PathNotFound = 76,
};

class paxRunError : public std::runtime_error {
public:
    // line: where the error was raised (the compiler fills it in).
    paxRunError(int32_t number, const std::string& text, int32_t line = __builtin_LINE())
        : std::runtime_error(text), number_(number), line_(line) {}
    int32_t Number() const noexcept { return number_; }
    int32_t Line() const noexcept { return line_; }

private:
    int32_t number_;
    int32_t line_;
};

// Raises a run-time error with a number ("Overflow", "File not found" ...).
[[noreturn]] inline void RaiseRunError(int32_t number, const std::string& text, int32_t line = __builtin_LINE()) {
    throw paxRunError(number, text, line);
}

}  // namespace pax
