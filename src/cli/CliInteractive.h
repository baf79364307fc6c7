// kelvo-cli's interactive prompt (a terminal on standard input) and its
// statement reader for standard input off a terminal.
#pragma once

#include <functional>
#include <memory>
#include <string>

class WebRecordset;

namespace kelvocli {

struct PromptHost {
    // Runs one statement: its first result, or null with error set.
    std::function<std::shared_ptr<WebRecordset>(const std::string& sql, std::string& error)> run;
    // A gateway's error text in the user's words.
    std::function<std::string(const std::string&)> readable;
    // Ctrl+C: asked while a result is read, reset before each statement.
    std::function<bool()> interrupted;
    std::function<void()> resetInterrupt;
    // Clears the progress line before anything is printed.
    std::function<void()> clearProgress;
    // Keeps a statement in the connection's query history (empty: none).
    std::function<void(const std::string& sql)> keep;
    std::string connName;     // shown in the prompt; empty for --url
    std::string historyFile;  // the prompt's line history; empty: none kept
    bool backslashEscapes = true;  // MySQL's quoting rules for the splitting
    std::string format = "tsv";    // the result form off a terminal
};

// The prompt on a terminal: 0 after \q, quit, exit or Ctrl+D.
int RunPrompt(const PromptHost& host);

// Statements from standard input, separated by ";", each result in the
// chosen form; stops at the first failure (exit code 1).
int RunStatementsFromStdin(const PromptHost& host);

}  // namespace kelvocli
