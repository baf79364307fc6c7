// The run-time error that tool functions raise to their caller and that the
// result convention turns into OptStatus/OptString.
#pragma once

#include <cstdint>
#include <source_location>
#include <stdexcept>
#include <string>

// clang before 15 cannot build libstdc++'s std::source_location (the fuzz
// targets are built with clang): supply the same interface from clang's
// builtins there.
#if !defined(__cpp_lib_source_location) && defined(__clang__)
namespace std {
struct source_location {
    static constexpr source_location current(uint_least32_t line = __builtin_LINE(),
                                             const char* file = __builtin_FILE(),
                                             const char* function = __builtin_FUNCTION()) noexcept {
        source_location s;
        s.line_ = line;
        s.file_ = file;
        s.function_ = function;
        return s;
    }
    constexpr uint_least32_t line() const noexcept { return line_; }
    constexpr uint_least32_t column() const noexcept { return 0; }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }

private:
    uint_least32_t line_ = 0;
    const char* file_ = "";
    const char* function_ = "";
};
}  // namespace std
#endif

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
    paxRunError(int32_t number, const std::string& text,
                std::source_location where = std::source_location::current())
        : std::runtime_error(text), number_(number), line_(static_cast<int32_t>(where.line())) {}
    int32_t Number() const noexcept { return number_; }
    int32_t Line() const noexcept { return line_; }

private:
    int32_t number_;
    int32_t line_;
};

// Raises a run-time error with a number ("Overflow", "File not found" ...).
[[noreturn]] inline void RaiseRunError(int32_t number, const std::string& text,
                                       std::source_location where = std::source_location::current()) {
    throw paxRunError(number, text, where);
}

}  // namespace pax
