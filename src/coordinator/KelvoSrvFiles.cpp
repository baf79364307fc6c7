/*
 * Keeps one coordinator per user through a non-blocking exclusive flock, deletes the exchange's
 * data files from earlier days, finds help and tip files by language, and edits the "<item>" tag
 * lists. The lock object keeps its descriptor open until it is destroyed, because closing it
 * releases the lock. The clean-up checks and deletes every name relative to one folder descriptor.
 * FindLangFile reads the language group's list through TagListItems.
 */
#include "KelvoSrvFiles.h"

#include "FileTx.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KelvoMainSettings.h"
#include "paxFile.h"
#include "paxText.h"

namespace {

// Compares local calendar year and day of year, so 23:59 and 00:01 of the next day count as
// different days.
bool SameDay(std::time_t a, std::time_t b) {
    std::tm ta{}, tb{};
    localtime_r(&a, &ta);
    localtime_r(&b, &tb);
    return ta.tm_year == tb.tm_year && ta.tm_yday == tb.tm_yday;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<int32_t> LangIdsOf(const std::string& list) {
    std::vector<int32_t> ids;
    for (const std::string& t : TagListItems(list)) {
        // Items that fail to convert are skipped, and so are ids of zero or below, so a malformed
        // group list only shortens the search.
        try {
            const int32_t id = pax::ZoCLng(t);
            if (id > 0) ids.push_back(id);
        } catch (...) {
        }
    }
    return ids;
}

}  // namespace

// ---- lock ----

KelvoSrvLock::~KelvoSrvLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string KelvoSrvLock::LockFilePath(const std::string& folder) { return KelvoSrvLockFilePath(folder); }

KelvoSrvLock::Result KelvoSrvLock::Acquire(const std::string& folder) {
    error_.clear();
    const std::string r = pax::EnsurePrivateFolder(folder);
    if (r != "OK") {
        error_ = r;
        return Result::Failed;
    }
    path_ = LockFilePath(folder);
    std::string err;
    const int fd = pax::OpenPrivateFile(path_, O_RDWR | O_CREAT | O_CLOEXEC, err, 0600);
    if (fd < 0) {
        error_ = err + "\r\n" + path_;
        return Result::Failed;
    }
    // LOCK_NB makes a second copy return at once; EWOULDBLOCK means another process holds the
    // lock, while any other error is reported as a failure.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) return Result::HeldElsewhere;
        error_ = std::string(std::strerror(e)) + "\r\n" + path_;
        return Result::Failed;
    }
    fd_ = fd;
    const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
    // The PID is written only after truncation, so a longer PID from a killed earlier holder
    // leaves no trailing digits; a failed write does not affect the lock.
    if (::ftruncate(fd_, 0) == 0) {
        ssize_t n = ::pwrite(fd_, pid.data(), pid.size(), 0);
        (void)n;
    }
    return Result::Acquired;
}

// ---- stale data files ----

int32_t CleanStaleDataFiles(const std::string& folder, std::time_t now) {
    // Only a folder that is ours and private: never someone else's files.
    if (folder.empty() || pax::CheckPrivateFolder(folder) != "OK") return 0;
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return 0;
    DIR* d = ::fdopendir(dfd);
    if (!d) {
        ::close(dfd);
        return 0;
    }
    int32_t n = 0;
    const uid_t me = ::geteuid();
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!IsFileTxDataFileName(name)) continue;
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW stats a link itself, so the regular-file check below rejects links
        // instead of following them.
        if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != me) continue;
        if (SameDay(st.st_mtim.tv_sec, now)) continue;
        if (::unlinkat(dfd, name.c_str(), 0) == 0) ++n;
    }
    ::closedir(d);  // closes dfd
    return n;
}

// ---- help and tip files ----

KelvoLangFile FindLangFile(const std::string& folder, const std::string& title, int32_t LangID,
                           const std::string& ext) {
    KelvoLangFile r;
    // Without a loaded dictionary the user's own language is the first choice.
    if (LangID <= 0) LangID = pax::GetUserLangID();
    auto name = [&](int32_t id) { return folder + "/" + title + "_" + std::to_string(id) + ext; };
    // The language comes first, then its group in order; if the group repeats the language, that
    // file is simply tried twice.
    std::vector<int32_t> ids{LangID};
    for (int32_t id : LangIdsOf(pax::GetAboutLangIDList(LangID))) ids.push_back(id);
    for (int32_t id : ids) {
        // LastTried ends as the found name, or as the last candidate when none exists, e.g.
        // "/d/help_7.chm" for folder "/d", title "help", id 7 and ext ".chm".
        r.LastTried = name(id);
        if (FileExists(r.LastTried)) {
            r.Found = r.LastTried;
            break;
        }
    }
    return r;
}

// ---- tag lists ----

bool TagListAdd(std::string& list, const std::string& item) {
    const std::string tag = "<" + item + ">";
    if (list.find(tag) != std::string::npos) return false;
    list += tag;
    return true;
}

bool TagListRemove(std::string& list, const std::string& item) {
    const std::string tag = "<" + item + ">";
    if (list.find(tag) == std::string::npos) return false;
    // Every occurrence is removed, not just the first.
    list = pax::ReplaceAll(list, tag, "");
    return true;
}

std::vector<std::string> TagListItems(const std::string& list) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while ((p = list.find('<', p)) != std::string::npos) {
        const std::size_t e = list.find('>', p + 1);
        // An unclosed "<" ends the parse, so "<12><34" yields only "12"; "<12><34>" yields "12"
        // and "34".
        if (e == std::string::npos) break;
        out.push_back(list.substr(p + 1, e - p - 1));
        p = e + 1;
    }
    return out;
}
