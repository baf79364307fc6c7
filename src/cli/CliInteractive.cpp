#include "CliInteractive.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// libedit (BSD licence) gives the line editing and the history list.
#include <editline/readline.h>

#include "CliOutput.h"
#include "CliPrompt.h"
#include "WebRecordset.h"

namespace kelvocli {
namespace {

// Lines kept in the prompt's history file.
constexpr int kHistoryLines = 1000;

void Out(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void Err(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// What a statement gave: the rows of its last result with fields, the rows
// its other results changed, and whether any result had fields.
struct Outcome {
    long rows = 0;
    long affected = 0;
    bool withFields = false;
};

// Reads every result of a statement through writer; false (error set) when
// a read failed or was cancelled.
bool PrintResults(const PromptHost& host, std::shared_ptr<WebRecordset> rs, ResultWriter& writer, Outcome& outcome,
                  std::string& error) {
    while (rs) {
        WebFields& f = rs->Fields();
        if (f.Count() == 0) {
            outcome.affected += rs->RowsAffected() > 0 ? rs->RowsAffected() : 0;
        } else {
            outcome.withFields = true;
            outcome.rows = 0;
            std::vector<FieldInfo> info;
            for (const auto& fld : f) info.push_back({fld->Name(), fld->DataType(), fld->DefinedSize()});
            writer.Begin(info);
            std::vector<std::string_view> values(info.size());
            std::vector<bool> nulls(info.size());
            while (!rs->IsEOF()) {
                if (host.interrupted()) {
                    error = "Operate Canceled";
                    return false;
                }
                std::size_t i = 0;
                for (const auto& fld : f) {
                    values[i] = fld->ValueView();
                    nulls[i] = fld->IsNull();
                    ++i;
                }
                writer.Row(values, nulls);
                ++outcome.rows;
                rs->MoveNext();
                if (rs->OptStatus() != 0) {
                    error = rs->OptString();
                    return false;
                }
            }
            writer.End(rs->RowsAffected());
            host.clearProgress();
            Out(writer.Buffer());
            writer.Buffer().clear();
        }
        std::shared_ptr<WebRecordset> next = rs->NextRecordset();
        if (!next && rs->OptStatus() != 0) {
            error = rs->OptString();
            return false;
        }
        rs = next;
    }
    return true;
}

// The locale's character type, so that the line editor reads and moves
// over UTF-8 characters whole; a C locale is taken as C.UTF-8.
void UseUtf8Input() {
    const char* l = std::setlocale(LC_CTYPE, "");
    const std::string name = l ? l : "";
    if (name.find("UTF-8") == std::string::npos && name.find("utf8") == std::string::npos)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The history file, made private before the editor first writes to it.
bool PrepareHistoryFile(const std::string& file) {
    if (file.empty()) return false;
    const std::size_t slash = file.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string dir = file.substr(0, slash);
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 && ::mkdir(dir.c_str(), 0700) != 0) return false;
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

std::string ContinuationPrompt(char open) {
    switch (open) {
    case '\'': return "    '> ";
    case '"': return "    \"> ";
    case '`': return "    `> ";
    case '*': return "   /*> ";
    default: return "    -> ";
    }
}

}  // namespace

int RunPrompt(const PromptHost& host) {
    UseUtf8Input();
    using_history();
    stifle_history(kHistoryLines);
    const bool keepHistory = PrepareHistoryFile(host.historyFile);
    if (keepHistory) read_history(host.historyFile.c_str());

    const std::string mainPrompt = host.connName.empty() ? "kelvo> " : "kelvo [" + host.connName + "]> ";
    StatementSplitter splitter(host.backslashEscapes);
    host.clearProgress();
    Out("Statements end at \";\"; \\q leaves.\n\n");
    for (;;) {
        const bool open = splitter.Pending() || splitter.OpenState() != 0;
        const std::string prompt = open ? ContinuationPrompt(splitter.OpenState()) : mainPrompt;
        host.resetInterrupt();
        char* raw = readline(prompt.c_str());
        if (!raw) {
            // Ctrl+C drops what is typed; Ctrl+D leaves.
            if (host.interrupted()) {
                splitter.Clear();
                Out("\n");
                continue;
            }
            Out("\n");
            break;
        }
        const std::string line(raw);
        std::free(raw);

        if (splitter.OpenState() == 0) {
            const PromptCommand cmd = ParsePromptCommand(line, splitter.Pending());
            if (cmd == PromptCommand::Quit) break;
            if (cmd == PromptCommand::Clear) {
                splitter.Clear();
                continue;
            }
        }
        std::vector<std::string> statements;
        splitter.Feed(line, statements);
        for (const std::string& sql : statements) {
            if (IsHistorySafe(sql)) {
                // Kept with its ";", so that a recalled line runs on Enter.
                add_history((sql + ";").c_str());
                if (keepHistory) write_history(host.historyFile.c_str());
            }
            if (host.keep) host.keep(sql);
            // The flag is cleared at the prompt only: a Ctrl+C pressed while
            // the history was written must still stop the statement, and one
            // that stopped a statement stops the rest of its line too.
            const auto start = std::chrono::steady_clock::now();
            std::string error;
            std::shared_ptr<WebRecordset> rs = host.run(sql, error);
            Outcome outcome;
            TableWriter table;
            const bool ok = rs && PrintResults(host, rs, table, outcome, error);
            host.clearProgress();
            const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!ok) {
                Err("ERROR: " + host.readable(error.empty() ? "Operate Canceled" : error) + "\n");
                continue;
            }
            Out((outcome.withFields ? RowsInSetText(outcome.rows, secs) : QueryOkText(outcome.affected, secs)) +
                "\n\n");
        }
    }
    Out("Bye\n");
    return 0;
}

int RunStatementsFromStdin(const PromptHost& host) {
    StatementSplitter splitter(host.backslashEscapes);
    std::string line;
    long lineNo = 0;
    auto runAll = [&](const std::vector<std::string>& statements) {
        for (const std::string& sql : statements) {
            // One writer per statement: the statements' results follow one
            // another as separate runs of -e would print them.
            std::unique_ptr<ResultWriter> writer = MakeWriter(host.format);
            if (!writer) writer = MakeWriter("tsv");
            if (host.keep) host.keep(sql);
            std::string error;
            Outcome outcome;
            std::shared_ptr<WebRecordset> rs = host.run(sql, error);
            if (!rs || !PrintResults(host, rs, *writer, outcome, error)) {
                host.clearProgress();
                Err("kelvo-cli: ERROR at line " + std::to_string(lineNo) + ": " +
                    host.readable(error.empty() ? "Operate Canceled" : error) + "\n");
                return false;
            }
        }
        return true;
    };
    for (;;) {
        line.clear();
        int c;
        bool any = false;
        while ((c = std::fgetc(stdin)) != EOF) {
            any = true;
            if (c == '\n') break;
            line.push_back(static_cast<char>(c));
        }
        if (!any) break;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> statements;
        splitter.Feed(line, statements);
        if (!runAll(statements)) return host.interrupted() ? 130 : 1;
    }
    // A last statement without its ";" runs too.
    const std::string rest = splitter.TakeRest();
    if (!rest.empty() && !runAll({rest})) return host.interrupted() ? 130 : 1;
    return 0;
}

}  // namespace kelvocli
