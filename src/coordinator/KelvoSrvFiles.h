// Files of the coordinator: the single-instance lock, the clean-up of the
// exchange's stale data files, the help and tip files per language and
// the tip list.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// One coordinator per user: an exclusive flock on a lock file in the
// user's private folder, held for the life of the process. The file holds
// the process id of the holder (for diagnostics; the lock itself is what
// counts, so a stale file left by a killed copy never blocks a start).
class KelvoSrvLock {
public:
    KelvoSrvLock() = default;
    ~KelvoSrvLock();
    KelvoSrvLock(const KelvoSrvLock&) = delete;
    KelvoSrvLock& operator=(const KelvoSrvLock&) = delete;

    enum class Result { Acquired, HeldElsewhere, Failed };
    // folder must be (or become) a private folder of this user.
    Result Acquire(const std::string& folder);
    const std::string& Path() const noexcept { return path_; }
    const std::string& Error() const noexcept { return error_; }

    // The lock file's name in a folder.
    static std::string LockFilePath(const std::string& folder);

private:
    int fd_ = -1;
    std::string path_;
    std::string error_;
};

// Deletes the exchange's data files left over by earlier runs: in folder
// only (which must be a private folder of this user), only our own data
// file names, only regular files of this user (links are not followed),
// and only those last modified on another calendar day than now. Errors
// are ignored. Returns the number of files deleted.
int32_t CleanStaleDataFiles(const std::string& folder, std::time_t now);

// A help or tip file of the dictionary folder: folder + "/" + title + "_"
// + language id + ext, for the language first and then for each language
// of its group in the group's order. Found is the first existing file (or
// empty); LastTried the last name tried.
struct KelvoLangFile {
    std::string Found;
    std::string LastTried;
};
KelvoLangFile FindLangFile(const std::string& folder, const std::string& title, int32_t LangID,
                           const std::string& ext);

// "<" + tag + ">" lists (open windows, connections): add unless there,
// remove every occurrence.
bool TagListAdd(std::string& list, const std::string& item);
bool TagListRemove(std::string& list, const std::string& item);
std::vector<std::string> TagListItems(const std::string& list);
