// Running an export: the file it goes to (nothing is left half-written)
// and the reading of a whole result through its recordset.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "export/KelvoExport.h"

class WebRecordset;

namespace kelvo {

// An export file: written to a temporary file beside the target and moved
// into place by Commit only; Discard, or leaving without Commit, removes
// the temporary file, so that a cancelled or failed export leaves the
// target as it was (absent or the old file whole).
class ExportFile {
public:
    ExportFile() = default;
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Creates the temporary file (in the target's folder, so that the
    // rename stays on one file system). False with Error() on failure.
    bool Open(const std::string& target);
    int Fd() const noexcept { return fd_; }
    const std::string& TempPath() const noexcept { return temp_; }
    bool Write(std::string_view text);
    // Flushes the file to disk and renames it over the target; the file
    // gets the target's old permissions, or those a new file gets.
    bool Commit();
    void Discard();
    const std::string& Error() const noexcept { return error_; }

private:
    bool Fail(const std::string& what);
    std::string target_, temp_, error_;
    int fd_ = -1;
};

struct ExportOutcome {
    long rows = 0;
    bool cancelled = false;
    std::string error;  // empty on success and on cancel
};

// Writes a whole result: from its first row to its end, whichever page the
// recordset is on, fetching the rows through the recordset's own
// continuation (the one the grid pages with). out receives the writer's
// text in pieces (false: the export fails with out's error text in
// outError); progress is called with the rows written so far, about every
// few hundred rows and after each fetch, and returns false to cancel.
// Afterwards the recordset is put back on the row it was on, so that the
// grid pages on from where it was.
ExportOutcome ExportRecordset(WebRecordset& rs, ExportWriter& w, const std::function<bool(std::string&)>& out,
                              const std::function<bool(long rows)>& progress);

}  // namespace kelvo
