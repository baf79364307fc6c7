/*
 * Implements the error object's stacks of module and operation names, the error record it writes
 * to a log file or to syslog, single-write log appends, the masking of secrets before anything is
 * logged, and the begin/end/fail cycle behind paxOptResult::RunOpt. BeginOpt pushes an operation
 * level; EndOpt, or FailOpt after recording the failure, pops it again through
 * paxErrString::Clear, so each operation must run exactly one of the two. FailOpt turns the caught
 * exception into a number and text through RaiseError, logs the record, copies the result into
 * OptStatus/OptString and then clears the error state.
 */
#include "paxErr.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include "paxFile.h"
#include "paxText.h"

namespace {

const char* const kUnknow = " Unknow ";

// The month comes first. With padDay, month and day get two digits; without it, they print with no
// leading zero. The year always has four digits.
std::string TimeText(bool padDay) {
    time_t now = time(nullptr);
    tm lt{};
    localtime_r(&now, &lt);
    char b[48];
    std::snprintf(b, sizeof b, padDay ? "%d/%02d/%04d %02d:%02d:%02d" : "%d/%d/%04d %02d:%02d:%02d", lt.tm_mon + 1,
                  lt.tm_mday, lt.tm_year + 1900, lt.tm_hour, lt.tm_min, lt.tm_sec);
    return b;
}

// The parts of an error record: head line (module.operation(remark)),
// step, line number, error line, extra data.
struct RecordParts {
    std::string head, step, line, error, append;
};

}  // namespace

// ---- paxErrString ----

std::string paxErrString::ModuleName() const { return modules_.empty() ? std::string() : modules_.back(); }

// For a class or form, only the first name is pushed, since the stack is then no longer empty. For
// module use, every name is pushed and Clear pops one per operation.
void paxErrString::SetModuleName(const std::string& name) {
    if (modules_.empty() || useIn_ == xpUseIn_Module) modules_.push_back(name);
}

std::string paxErrString::FunctionName() const { return functions_.empty() ? std::string() : functions_.back().first; }

// Each call pushes a new level with an empty remark, and each Clear pops one, so calls must pair.
void paxErrString::SetFunctionName(const std::string& name) { functions_.emplace_back(name, std::string()); }

std::string paxErrString::Remark() const { return functions_.empty() ? std::string() : functions_.back().second; }

void paxErrString::SetRemark(const std::string& remark) {
    if (!functions_.empty()) functions_.back().second = remark;
}

// With oErr given, its number and what() win and ErrDesc is ignored; with null, the number is -1.
// ErrOcc fires after the fields are set, so a handler can read them.
void paxErrString::RaiseError(const pax::paxRunError* oErr, int32_t lngErl, const std::string& ErrDesc,
                              const std::string& AppendData) {
    number_ = oErr ? oErr->Number() : -1;
    description_ = oErr ? std::string(oErr->what()) : ErrDesc;
    lineNumber_ = lngErl;
    appendData_ = AppendData;
    if (ErrOcc) ErrOcc();
}

// appendData_ is left as it was. Only the level pushed for the current operation is popped.
void paxErrString::Clear() {
    description_.clear();
    number_ = 0;
    stepNum_ = 0;
    lineNumber_ = 0;
    if (!functions_.empty()) functions_.pop_back();
    if (useIn_ == xpUseIn_Module && !modules_.empty()) modules_.pop_back();
}

static RecordParts MakeParts(const paxErrString& e) {
    RecordParts p;
    // A level of zero puts the " Unknow " placeholder into the head line instead of an empty name.
    std::string mod = e.ModuleLevel() > 0 ? e.ModuleName() : kUnknow;
    std::string fn = e.FunctionLevel() > 0 ? e.FunctionName() : kUnknow;
    p.head = mod + "." + fn + "(" + e.Remark() + ")";
    if (e.StepNum() != 0) p.step = "[Step]=" + std::to_string(e.StepNum());
    if (e.LineNumber() != 0) p.line = "[LineNum]=" + std::to_string(e.LineNumber());
    // Descriptions and extra data can quote request texts: never let a
    // password or handshake reach the log.
    p.error = "(" + std::to_string(e.Number()) + ")" + pax::MaskSecrets(e.Description());
    if (!e.AppendData().empty()) p.append = "(AppendData)" + pax::MaskSecrets(e.AppendData());
    return p;
}

std::string paxErrString::RecordText() const {
    RecordParts p = MakeParts(*this);
    // Head, step and line share one line. The error line follows, then an optional extra-data
    // line, each ended by LF.
    std::string r = TimeText(true) + "\n" + p.head + p.step + p.line + "\n" + p.error + "\n";
    if (!p.append.empty()) r += p.append + "\n";
    return r;
}

void paxErrString::LogToFile() {
    try {
        if (!logFileName_.empty()) pax::AppendLog(logFileName_, RecordText());
    } catch (...) {
        // A record that cannot be written is dropped; the owner carries on.
    }
}

void paxErrString::LogToEventLog() {
    try {
        RecordParts p = MakeParts(*this);
        // The syslog entry puts every part on its own CRLF-separated line, unlike the file record.
        std::string entry = TimeText(true) + "\r\n" + p.head;
        if (!p.step.empty()) entry += "\r\n" + p.step;
        if (!p.line.empty()) entry += "\r\n" + p.line;
        entry += "\r\n" + p.error;
        if (!p.append.empty()) entry += "\r\n" + p.append;
        syslog(LOG_USER | LOG_ERR, "%s", entry.c_str());
    } catch (...) {
    }
}

namespace pax {

std::string ThreadIdText() { return std::to_string(static_cast<long>(syscall(SYS_gettid))); }

std::string PIDNow() { return "[" + ThreadIdText() + "][" + ZoNow() + "]"; }

bool AppendLog(const std::string& path, std::string_view text) noexcept {
    if (path.empty()) return false;
    // O_NOFOLLOW makes the open fail when the path is a symbolic link; O_CLOEXEC keeps the
    // descriptor out of child processes.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // One write per record: O_APPEND makes it land whole after whatever
    // other processes appended.
    bool ok = WriteAllFd(fd, text) == 0;
    ::close(fd);
    return ok;
}

void OptLogInf(const std::string& OptString, const std::string& LogFileName, bool IsShowTime) {
    std::string rec;
    // The time line here uses the unpadded month and day.
    if (IsShowTime) rec = TimeText(false) + "\n";
    rec += OptString + "\n";
    AppendLog(LogFileName, rec);
}

void ZoOptLogInf(const std::string& OptString, const std::string& LogFileName, bool IsShowTime) {
    std::string rec;
    if (IsShowTime) rec = "[" + ZoNow() + "]";
    rec += "[PID=" + ThreadIdText() + "]" + OptString + "\n";
    AppendLog(LogFileName, rec);
}

namespace {

const char* const kSecretNames[] = {"Pwd",      "Pwd1",        "Password",      "HandKey", "ProxyPwd",
                                    "ProxyPassword", "IISFTPPassword", "FTPPassword", "PassWord1"};

bool IsSecretName(std::string_view n) {
    for (const char* s : kSecretNames)
        if (IEquals(n, s)) return true;
    return false;
}

// Only ASCII letters, digits and underscore count, so a byte of a multibyte character ends a name.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string MaskSecrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // <Secret>value</Secret>
        if (c == '<') {
            std::size_t j = i + 1;
            while (j < text.size() && IsNameChar(text[j])) ++j;
            // The name must be nonempty and followed at once by '>'. Example: "<Pwd>abc</Pwd>"
            // becomes "<Pwd>***</Pwd>". The closing tag is searched with the name spelled exactly
            // as in the opening tag.
            if (j < text.size() && text[j] == '>' && j > i + 1 && IsSecretName(text.substr(i + 1, j - i - 1))) {
                std::string_view name = text.substr(i + 1, j - i - 1);
                std::string close = "</" + std::string(name) + ">";
                std::size_t e = text.find(close, j + 1);
                if (e == std::string_view::npos) {
                    // Unclosed: mask up to the end of the line.
                    e = text.find_first_of("\r\n", j + 1);
                    if (e == std::string_view::npos) e = text.size();
                    out.append(text.substr(i, j + 1 - i)).append("***");
                    // i stops on the line break itself, so the break is kept and scanning resumes
                    // on the next line.
                    i = e;
                    continue;
                }
                out.append(text.substr(i, j + 1 - i)).append("***").append(close);
                i = e + close.size();
                continue;
            }
        }
        // Secret=value, in connection texts (";") and form bodies ("&").
        if (IsNameChar(c) && (i == 0 || !IsNameChar(text[i - 1]))) {
            std::size_t j = i;
            while (j < text.size() && IsNameChar(text[j])) ++j;
            std::size_t k = j;
            while (k < text.size() && text[k] == ' ') ++k;
            if (k < text.size() && text[k] == '=' && IsSecretName(text.substr(i, j - i))) {
                std::size_t e = text.find_first_of(";&\r\n", k + 1);
                if (e == std::string_view::npos) e = text.size();
                out.append(text.substr(i, k + 1 - i));
                // An empty value, as in "Pwd=;", gets no stars.
                if (e > k + 1) out.append("***");
                i = e;
                continue;
            }
            // A word that is not a secret is copied whole, so no match can start inside it.
            out.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

// ---- paxOptResult ----

paxOptResult::paxOptResult(const std::string& moduleName, xpUseIn useIn) {
    m_Err.SetUseIn(useIn);
    m_Err.SetModuleName(moduleName);
}

void paxOptResult::BeginOpt(std::string_view opName) {
    // Resetting here makes a successful operation report 0 and "OK" whatever an earlier failure
    // left.
    optStatus_ = 0;
    optString_ = "OK";
    m_Err.SetFunctionName(std::string(opName));
    m_Err.SetRemark(std::string());
}

void paxOptResult::EndOpt() { m_Err.Clear(); }

void paxOptResult::FailOpt(std::exception_ptr e) noexcept {
    try {
        try {
            std::rethrow_exception(e);
        } catch (const paxRunError& err) {
            // A failure raised by Fail carries no number, so it is reported with null oErr: number
            // -1 and the thrown text.
            if (err.Number() == paxErr_NoNumber) {
                optString_ = err.what();
                m_Err.RaiseError(nullptr, err.Line(), optString_, ErrAppendData());
            } else {
                m_Err.RaiseError(&err, err.Line(), optString_, ErrAppendData());
            }
        } catch (const std::bad_alloc&) {
            // Out-of-memory is given its own error number instead of the generic -1 path.
            paxRunError err(paxErr_OutOfMemory, "Out of memory");
            m_Err.RaiseError(&err, 0, optString_, ErrAppendData());
        } catch (const std::exception& ex) {
            m_Err.RaiseError(nullptr, 0, ex.what(), ErrAppendData());
        } catch (...) {
            m_Err.RaiseError(nullptr, 0, "Unknown error", ErrAppendData());
        }
        // Number and text are read and the record is logged before Clear, which wipes them and
        // pops the operation's level.
        optStatus_ = m_Err.Number();
        optString_ = m_Err.Description();
        m_Err.LogToFile();
        if (optString_ == "OK" || optString_.empty()) optString_ = ErrDefaultText();
        m_Err.Clear();
    } catch (...) {
        // When the failure handling itself throws, the status falls back to -1. Text already set
        // is kept, unless it is empty or "OK".
        optStatus_ = -1;
        if (optString_.empty() || optString_ == "OK") optString_ = "Operate Error";
    }
}

}  // namespace pax
