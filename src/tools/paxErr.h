// Error reporting: the error object each class owns, the error record it
// appends to its log, the plain log-line writers, and the result
// convention (OptStatus/OptString) that every public class follows.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "paxRunError.h"

enum xpUseIn : int32_t {
    xpUseIn_Class = 1,
    xpUseIn_Form = 2,
    xpUseIn_Module = 3,
};

class paxErrString {
public:
    paxErrString() = default;

    xpUseIn UseIn() const noexcept { return useIn_; }
    void SetUseIn(xpUseIn v) noexcept { useIn_ = v; }

    // Writing pushes a module level (a class or form keeps its first name).
    std::string ModuleName() const;
    void SetModuleName(const std::string& name);
    int16_t ModuleLevel() const noexcept { return static_cast<int16_t>(modules_.size()); }

    // Writing pushes an operation level with an empty remark.
    std::string FunctionName() const;
    void SetFunctionName(const std::string& name);
    int16_t FunctionLevel() const noexcept { return static_cast<int16_t>(functions_.size()); }

    std::string Remark() const;
    void SetRemark(const std::string& remark);

    int16_t StepNum() const noexcept { return stepNum_; }
    void NextStep() noexcept { ++stepNum_; }
    int32_t LineNumber() const noexcept { return lineNumber_; }
    int32_t Number() const noexcept { return number_; }
    const std::string& Description() const noexcept { return description_; }
    const std::string& AppendData() const noexcept { return appendData_; }

    const std::string& LogFileName() const noexcept { return logFileName_; }
    void SetLogFileName(const std::string& path) { logFileName_ = path; }

    // oErr is the run-time error, or null for a failure found by the code.
    void RaiseError(const pax::paxRunError* oErr, int32_t lngErl, const std::string& ErrDesc,
                    const std::string& AppendData);
    void Clear();
    void LogToFile();
    void LogToEventLog();

    // The error record as LogToFile writes it (lines separated by LF).
    std::string RecordText() const;

    // Event ErrOcc, raised inside RaiseError.
    std::function<void()> ErrOcc;

private:
    xpUseIn useIn_ = xpUseIn_Module;
    std::vector<std::string> modules_;
    std::vector<std::pair<std::string, std::string>> functions_;  // (name, remark)
    int16_t stepNum_ = 0;
    int32_t lineNumber_ = 0;
    int32_t number_ = 0;
    std::string description_;
    std::string appendData_;
    std::string logFileName_;
};

namespace pax {

// Thread id of the caller as text (the process id for the main thread).
std::string ThreadIdText();
// "[" + thread id + "][" + ZoNow + "]"
std::string PIDNow();
// Appends a time line "M/d/yyyy hh:mm:ss" (when IsShowTime) and a text line.
void OptLogInf(const std::string& OptString, const std::string& LogFileName, bool IsShowTime);
// Appends one line "[ZoNow]" (when IsShowTime) + "[PID=" + thread id + "]" + text.
void ZoOptLogInf(const std::string& OptString, const std::string& LogFileName, bool IsShowTime);
// Appends text to a log file in one write on an O_APPEND descriptor, so that
// several processes can share a log without interleaving records. The file
// is created 0600 when missing. Returns false on any failure.
bool AppendLog(const std::string& path, std::string_view text) noexcept;

// Replaces secrets in a text that is about to be logged: the values of the
// tagged elements and of the key=value pairs that carry passwords and the
// gateway handshake.
std::string MaskSecrets(std::string_view text);

// Base of every class that follows the result convention: OptStatus is 0
// and OptString "OK" after a successful operation; a failed one leaves the
// error number (or -1) and its text, appends an error record to the log and
// returns its neutral result. No exception leaves RunOpt.
class paxOptResult {
public:
    int32_t OptStatus() const noexcept { return optStatus_; }
    const std::string& OptString() const noexcept { return optString_; }

protected:
    explicit paxOptResult(const std::string& moduleName, xpUseIn useIn = xpUseIn_Class);
    virtual ~paxOptResult() = default;
    paxOptResult(const paxOptResult&) = delete;
    paxOptResult& operator=(const paxOptResult&) = delete;

    // Runs one public operation under the result convention and returns its
    // result, or a value-initialised result when it failed.
    template <class F>
    auto RunOpt(std::string_view opName, F&& body) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        BeginOpt(opName);
        try {
            if constexpr (std::is_void_v<R>) {
                body();
                EndOpt();
                return;
            } else {
                R r = body();
                EndOpt();
                return r;
            }
        } catch (...) {
            FailOpt(std::current_exception());
        }
        if constexpr (!std::is_void_v<R>) return R{};
    }

    // A failure found by the code: ends the running operation with this text.
    [[noreturn]] static void Fail(const std::string& text, int32_t number = paxErr_NoNumber,
                                  int32_t line = __builtin_LINE()) {
        throw paxRunError(number, text, line);
    }

    // Extra text of an error record; the time and thread by default.
    virtual std::string ErrAppendData() const { return PIDNow(); }
    // Text that replaces an OptString of just "OK" after a failure.
    virtual std::string ErrDefaultText() const { return "Operate Error"; }

    void SetOpt(int32_t status, const std::string& text) {
        optStatus_ = status;
        optString_ = text;
    }

    paxErrString m_Err;

private:
    void BeginOpt(std::string_view opName);
    void EndOpt();
    void FailOpt(std::exception_ptr e) noexcept;

    int32_t optStatus_ = 0;
    std::string optString_ = "OK";
};

}  // namespace pax
