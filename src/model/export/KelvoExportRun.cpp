#include "export/KelvoExportRun.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "KelvoMainText.h"
#include "WebRecordset.h"

namespace kelvo {

ExportFile::~ExportFile() { Discard(); }

bool ExportFile::Fail(const std::string& what) {
    error_ = what + ": " + std::strerror(errno);
    return false;
}

bool ExportFile::Open(const std::string& target) {
    Discard();
    error_.clear();
    target_ = target;
    if (target.empty()) {
        error_ = KelvoMainText("Main", "_ExportNoFile", "没有指定导出文件");
        return false;
    }
    // Beside the target: the rename that ends the export stays on one file
    // system and so replaces the target in one step.
    std::string tmpl = target + ".XXXXXX.part";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    fd_ = ::mkostemps(buf.data(), 5, O_CLOEXEC);
    if (fd_ < 0) return Fail(target);
    temp_ = buf.data();
    return true;
}

bool ExportFile::Write(std::string_view text) {
    if (fd_ < 0) {
        error_ = KelvoMainText("Main", "_ExportNoFile", "没有指定导出文件");
        return false;
    }
    while (!text.empty()) {
        const ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(target_);
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ExportFile::Commit() {
    if (fd_ < 0) {
        error_ = KelvoMainText("Main", "_ExportNoFile", "没有指定导出文件");
        return false;
    }
    // The permissions a file written in place would have: the old file's,
    // or the usual ones under the user's mask (the temporary file is 0600).
    struct stat st {};
    mode_t mode;
    if (::stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) {
        Fail(target_);
        Discard();
        return false;
    }
    if (::close(fd_) != 0) {
        fd_ = -1;
        Fail(target_);
        Discard();
        return false;
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        Fail(target_);
        Discard();
        return false;
    }
    temp_.clear();
    return true;
}

void ExportFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

ExportOutcome ExportRecordset(WebRecordset& rs, ExportWriter& w, const std::function<bool(std::string&)>& out,
                              const std::function<bool(long rows)>& progress) {
    ExportOutcome r;
    const int32_t startRow = rs.CurrRowNo();
    const int32_t startPage = rs.CurrPageNo();
    const bool wasEOF = rs.IsEOF();
    auto failed = [&](const std::string& why) {
        if (r.error.empty() && !r.cancelled) r.error = why;
    };

    // Read in order to the end: the slices after the one being written are
    // on their way meanwhile. The grid pages on demand again afterwards.
    const int32_t aheadWas = rs.SetReadAhead(8);

    // From the first row, whichever page the grid has reached.
    if (startRow > 1) {
        rs.MoveFristPage();
        if (rs.OptStatus() != 0) failed(rs.OptString());
    }
    WebFields& f = rs.Fields();
    std::vector<ExportColumn> cols;
    for (const auto& fld : f) cols.push_back({fld->Name(), fld->DataType(), fld->DefinedSize()});
    if (r.error.empty() && !w.Header(cols)) failed(w.Error());
    std::vector<std::string_view> values(cols.size());
    std::vector<bool> nulls(cols.size());
    while (r.error.empty() && !rs.IsEOF()) {
        std::size_t i = 0;
        for (const auto& fld : f) {
            values[i] = fld->ValueView();
            nulls[i] = fld->IsNull();
            ++i;
        }
        if (!w.Row(values, nulls)) {
            failed(w.Error());
            break;
        }
        ++r.rows;
        if (w.Buffer().size() >= (1u << 16) && !out(w.Buffer())) {
            failed(KelvoMainText("Main", "_ExportWriteFail", "写入导出文件失败"));
            break;
        }
        if (r.rows % 100 == 0 && progress && !progress(r.rows)) {
            r.cancelled = true;
            break;
        }
        rs.MoveNext();
        if (rs.OptStatus() != 0) {
            // A fetch stopped by the user counts as a cancel.
            if (progress && !progress(r.rows)) r.cancelled = true;
            else failed(rs.OptString());
        }
    }
    if (r.error.empty() && !r.cancelled) {
        if (!w.Footer(rs.RowsAffected())) failed(w.Error());
        else if (!w.Buffer().empty() && !out(w.Buffer()))
            failed(KelvoMainText("Main", "_ExportWriteFail", "写入导出文件失败"));
        if (progress && r.error.empty()) progress(r.rows);
    }

    if (aheadWas >= 0) rs.SetReadAhead(aheadWas);
    // Back on the row the grid had reached, so that its next page follows
    // (or, when the grid had shown the end, back at the end).
    if (startRow >= 1 && (rs.CurrRowNo() != startRow || rs.IsEOF() != wasEOF)) {
        rs.MovePage(startPage < 1 ? 1 : startPage);
        while (rs.OptStatus() == 0 && !rs.IsEOF() && rs.CurrRowNo() < startRow) rs.MoveNext();
        if (rs.OptStatus() != 0) failed(rs.OptString());
    }
    return r;
}

}  // namespace kelvo
