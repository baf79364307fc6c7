// The error object, the error record and the result convention.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "TestFiles.h"
#include "paxErr.h"
#include "paxFile.h"

namespace fs = std::filesystem;

namespace {

// Makes a fresh folder under the system temporary directory: mkdtemp replaces the trailing XXXXXX
// in place with a unique name and creates the folder. Each test removes the folder itself at its
// end.
fs::path TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kelvo-err-XXXXXX").string();
    return mkdtemp(tmpl.data());
}

// A class that follows the result convention, as every public class does.
class Sample : public pax::paxOptResult {
public:
    // "Sample" is the class name that the records show, as in "Sample.FailsFound()". Every record
    // this object's failures write goes to log, which the tests then read back.
    explicit Sample(const std::string& log) : paxOptResult("Sample") { m_Err.SetLogFileName(log); }
    int Works() {
        // The lambda's value passes through RunOpt unchanged, and the result becomes status 0 with
        // the text "OK".
        return RunOpt("Works", [] { return 7; });
    }
    int FailsFound() {
        // The lambda is declared to return int but ends in Fail. The test expects RunOpt to give
        // back 0, with status -1 and this text as OptString.
        return RunOpt("FailsFound", [&]() -> int { Fail("还没有连接数据库！"); });
    }
    std::string FailsRunTime() {
        // Raises a run error numbered paxErr_FileNotFound. The test expects an empty string back,
        // status 53 and the error's own text.
        return RunOpt("FailsRunTime", []() -> std::string { pax::RaiseRunError(pax::paxErr_FileNotFound, "File not found"); });
    }
    void FailsForeign() {
        // The exception comes from the standard library, not from this library. Its number reads
        // -1 and its what() text becomes OptString.
        RunOpt("FailsForeign", [] { throw std::runtime_error("boom"); });
    }
    void Outer() {
        // Nests one RunOpt inside another. Only the inner failure is recorded, so the log names
        // FailsFound and never Outer.
        RunOpt("Outer", [&] { FailsFound(); });
    }
    void LeaksSecret() {
        // The failure text carries a <Pwd> element and a PWD= pair. Both values must be masked in
        // the log, while UID=u stays readable.
        RunOpt("LeaksSecret", [&] { Fail("request <Pwd>s3cret</Pwd> conn Server=x;PWD=hunter2;UID=u"); });
    }
    // The depth of the record's function stack. Each RunOpt must pop what it pushed, so between
    // operations this reads 0.
    int FunctionLevel() const { return m_Err.FunctionLevel(); }
};

}  // namespace

TEST(ErrString, Stacks) {
    paxErrString e;
    // Clear on a record with no level open changes nothing, and the remark set next is dropped
    // because no function is open.
    e.Clear();  // no level: stays empty
    EXPECT_EQ(e.ModuleLevel(), 0);
    EXPECT_EQ(e.FunctionLevel(), 0);
    EXPECT_EQ(e.StepNum(), 0);
    EXPECT_EQ(e.Remark(), "");
    e.SetRemark("ignored");
    EXPECT_EQ(e.Remark(), "");

    // A module keeps every name it is given; a class keeps its first.
    e.SetModuleName("A");
    // Outside a class every SetModuleName pushes a level, so "A" then "B" gives level 2 and name
    // "B".
    e.SetModuleName("B");
    EXPECT_EQ(e.ModuleLevel(), 2);
    EXPECT_EQ(e.ModuleName(), "B");
    paxErrString c;
    // In class use only the first module name is kept: the level stays 1 and the name stays
    // "First".
    c.SetUseIn(xpUseIn_Class);
    c.SetModuleName("First");
    c.SetModuleName("Second");
    EXPECT_EQ(c.ModuleLevel(), 1);
    EXPECT_EQ(c.ModuleName(), "First");

    // Opening a function level lets the remark stick, and NextStep counts steps up from 0.
    c.SetFunctionName("Op");
    c.SetRemark("r");
    c.NextStep();
    EXPECT_EQ(c.StepNum(), 1);
    EXPECT_EQ(c.Remark(), "r");
    bool raised = false;
    c.ErrOcc = [&] { raised = true; };
    // Without a run error the number is -1, and the text and line come from the arguments. ErrOcc
    // is called as the error is raised.
    c.RaiseError(nullptr, 12, "x", "extra");
    EXPECT_TRUE(raised);
    EXPECT_EQ(c.Number(), -1);
    EXPECT_EQ(c.Description(), "x");
    EXPECT_EQ(c.LineNumber(), 12);
    pax::paxRunError run(53, "File not found");
    // With a paxRunError the number and text come from it, and the text argument "ignored" is
    // dropped.
    c.RaiseError(&run, 0, "ignored", "");
    EXPECT_EQ(c.Number(), 53);
    EXPECT_EQ(c.Description(), "File not found");
    // Clear resets the function level, number and step, but a class keeps its module level of 1.
    c.Clear();
    EXPECT_EQ(c.FunctionLevel(), 0);
    EXPECT_EQ(c.ModuleLevel(), 1);  // a class does not pop its module
    EXPECT_EQ(c.Number(), 0);
    EXPECT_EQ(c.StepNum(), 0);
}

// A record is four lines: date and time, then Module.Function()[LineNum]=n, then (number)text,
// then (AppendData) followed by the extra text verbatim.
TEST(ErrString, RecordLayout) {
    fs::path dir = TempDir();
    paxErrString e;
    e.SetUseIn(xpUseIn_Class);
    e.SetModuleName("KelvoApp");
    e.SetFunctionName("Execute");
    e.SetLogFileName((dir / "a.log").string());
    e.RaiseError(nullptr, 12, "还没有连接数据库！", "[1234][7/9/2004 14:05:33.250]");
    e.LogToFile();
    std::string rec = kelvotest::ReadBytes(dir / "a.log");
    std::regex want(
        "\\d{1,2}/\\d{2}/\\d{4} \\d{2}:\\d{2}:\\d{2}\n"
        "KelvoApp\\.Execute\\(\\)\\[LineNum\\]=12\n"
        "\\(-1\\)还没有连接数据库！\n"
        "\\(AppendData\\)\\[1234\\]\\[7/9/2004 14:05:33\\.250\\]\n");
    EXPECT_TRUE(std::regex_match(rec, want)) << rec;

    // Without any level the missing names read " Unknow "; a step shows.
    paxErrString bare;
    bare.NextStep();
    bare.RaiseError(nullptr, 0, "d", "");
    std::string t = bare.RecordText();
    EXPECT_NE(t.find("\n Unknow . Unknow ()[Step]=1\n(-1)d\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("AppendData"), std::string::npos);

    // A log that cannot be written is ignored.
    bare.SetLogFileName((dir / "missing" / "x.log").string());
    // The folder does not exist. The test only requires that neither logging call fails the test.
    bare.LogToFile();
    bare.LogToEventLog();
    fs::remove_all(dir);
}

TEST(ResultConvention, SuccessFailureAndNesting) {
    fs::path dir = TempDir();
    std::string log = (dir / "s.log").string();
    Sample s(log);

    EXPECT_EQ(s.Works(), 7);
    EXPECT_EQ(s.OptStatus(), 0);
    EXPECT_EQ(s.OptString(), "OK");
    EXPECT_EQ(s.FunctionLevel(), 0);

    // A failed int operation returns 0, and the failure is read through OptStatus and OptString.
    EXPECT_EQ(s.FailsFound(), 0);  // neutral result
    EXPECT_EQ(s.OptStatus(), -1);
    EXPECT_EQ(s.OptString(), "还没有连接数据库！");
    EXPECT_EQ(s.FunctionLevel(), 0);

    EXPECT_EQ(s.FailsRunTime(), "");
    EXPECT_EQ(s.OptStatus(), 53);
    EXPECT_EQ(s.OptString(), "File not found");

    s.FailsForeign();
    EXPECT_EQ(s.OptStatus(), -1);
    EXPECT_EQ(s.OptString(), "boom");

    // A failing inner operation leaves its status to the outer one and the
    // record names the innermost operation.
    s.Outer();
    EXPECT_EQ(s.OptStatus(), -1);
    EXPECT_EQ(s.FunctionLevel(), 0);

    // A new operation resets the result.
    s.Works();
    EXPECT_EQ(s.OptStatus(), 0);
    EXPECT_EQ(s.OptString(), "OK");

    // By now the log holds the FailsFound record, the run error as "(53)File not found" and an
    // AppendData line. Outer must not appear in it.
    std::string text = kelvotest::ReadBytes(log);
    EXPECT_NE(text.find("Sample.FailsFound()[LineNum]="), std::string::npos);
    EXPECT_NE(text.find("(53)File not found"), std::string::npos);
    EXPECT_NE(text.find("Sample.FailsFound()"), std::string::npos);
    EXPECT_EQ(text.find("Sample.Outer()"), std::string::npos);
    EXPECT_NE(text.find("(AppendData)["), std::string::npos);
    fs::remove_all(dir);
}

TEST(ResultConvention, SecretsNeverReachTheLog) {
    fs::path dir = TempDir();
    std::string log = (dir / "s.log").string();
    Sample s(log);
    s.LeaksSecret();
    std::string text = kelvotest::ReadBytes(log);
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    EXPECT_NE(text.find("UID=u"), std::string::npos) << text;

    // Each case shows a masking rule. The Pwd element is masked. In URL form both Pwd and HandKey
    // are masked. "Password = y" loses its blank before the value too. An unclosed element is
    // masked up to the line end. MyPwd is kept because it is a longer key. An empty Pwd= is left
    // as it is.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<Pwd>a</Pwd><User>u</User>", "<Pwd>***</Pwd><User>u</User>"},
        {"Opt=C&Pwd=p%40ss&HandKey=k&DB=x", "Opt=C&Pwd=***&HandKey=***&DB=x"},
        {"Driver={x};Password = y;Server=s", "Driver={x};Password =***;Server=s"},
        {"<HandKey>unclosed\r\nnext", "<HandKey>***\r\nnext"},
        {"MyPwd=notasecret;Pwd=", "MyPwd=notasecret;Pwd="},
        {"plain text", "plain text"},
    };
    for (const auto& c : cases) EXPECT_EQ(pax::MaskSecrets(c.in), c.out) << c.in;
    fs::remove_all(dir);
}

// Each record is one write on an O_APPEND file: records of several
// processes writing the same log at once never interleave.
TEST(Logs, ConcurrentWritersDoNotInterleave) {
    // Forks four children, and each appends 300 lines of 200 copies of its own letter. Every line
    // must be a bracketed prefix, then [PID=n], then one letter a to d repeated: \1{199} demands
    // 199 more copies of it. There must be 1200 lines in all.
    fs::path dir = TempDir();
    std::string log = (dir / "shared.log").string();
    const int kProcs = 4, kLines = 300;
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string body(200, static_cast<char>('a' + p));
            for (int i = 0; i < kLines; ++i) pax::ZoOptLogInf(body, log, true);
            // _exit skips atexit handlers and stdio flushing, so the child never runs gtest's
            // shutdown or writes the parent's buffered output a second time.
            _exit(0);
        }
        kids.push_back(pid);
    }
    for (pid_t k : kids) waitpid(k, nullptr, 0);
    std::istringstream in(kelvotest::ReadBytes(log));
    std::string line;
    int n = 0;
    std::regex shape("\\[[^\\]]+\\]\\[PID=\\d+\\]([a-d])\\1{199}");
    while (std::getline(in, line)) {
        EXPECT_TRUE(std::regex_match(line, shape)) << line.substr(0, 80);
        ++n;
    }
    EXPECT_EQ(n, kProcs * kLines);

    std::string two = (dir / "two.log").string();
    // With true a date line is written before the text. With false the text stands alone, giving
    // date, hello, bare.
    pax::OptLogInf("hello", two, true);
    pax::OptLogInf("bare", two, false);
    std::regex layout("\\d{1,2}/\\d{1,2}/\\d{4} \\d{2}:\\d{2}:\\d{2}\nhello\nbare\n");
    EXPECT_TRUE(std::regex_match(kelvotest::ReadBytes(two), layout));
    // PIDNow reads as [pid][time ending in three millisecond digits].
    EXPECT_TRUE(std::regex_match(pax::PIDNow(), std::regex("\\[\\d+\\]\\[.+\\.\\d{3}\\]")));
    fs::remove_all(dir);
}
