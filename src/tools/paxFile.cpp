/*
 * Gathers the program's file, path, URL, locale and random-number helpers. Path strings in either
 * Windows or POSIX style are resolved lexically into absolute, normalized forms. Text files are
 * read with encoding detection and written through a temporary file that is renamed over the
 * target, and SaveFile1 layers backup and mirror copies on top of that. Private folders and files
 * are accepted only when owned by the effective user and not reached through a link. Locale names
 * map to numeric language identifiers through one table, and every random draw goes through one
 * mutex-guarded engine. Failures come back as numbers from ErrNumberFor together with strerror
 * text.
 */
#include "paxFile.h"
#include "paxLocale.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "paxCodePage.h"
#include "paxText.h"

namespace fs = std::filesystem;

namespace pax {
namespace {

// Both separators are accepted in every path style.
bool IsSep(char c) { return c == '\\' || c == '/'; }

// Maps ENOENT to 53, EACCES and EPERM to 70, and any other errno to 75; SaveFile1 relies on 70 to
// decide whether to retry.
int32_t ErrNumberFor(int err) {
    switch (err) {
    case ENOENT:
        return 53;
    case EACCES:
    case EPERM:
        return 70;
    default:
        return 75;
    }
}

std::string ErrText(int err) { return std::strerror(err); }

// True for a letter followed by a colon, e.g. "C:" or "c:\x".
bool HasDrive(std::string_view p) { return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0])); }

// Resolves "." and ".." segments; root is kept as given ("C:", "\\", "/", "").
// Returns false when ".." climbs above the root.
bool NormalizeSegments(std::string_view rest, char sep, std::string& out, std::string_view root) {
    // The loop runs while i <= size so the segment after the last separator, or the whole string,
    // is handled; empty segments from doubled separators are dropped. Example: "a/./b/../c/" gives
    // segments a and c.
    std::vector<std::string_view> segs;
    std::size_t i = 0;
    while (i <= rest.size()) {
        std::size_t j = i;
        while (j < rest.size() && !IsSep(rest[j])) ++j;
        std::string_view s = rest.substr(i, j - i);
        if (s == "..") {
            if (segs.empty()) return false;
            segs.pop_back();
        } else if (!s.empty() && s != ".") {
            segs.push_back(s);
        }
        i = j + 1;
    }
    out.assign(root);
    for (std::string_view seg : segs) {
        // A separator is added only when out does not already end with one, so roots "/" or "C:\"
        // are not doubled and an empty root adds none.
        if (!out.empty() && !IsSep(out.back())) out.push_back(sep);
        out.append(seg);
    }
    bool endsWithSep = !rest.empty() && IsSep(rest.back());
    // A trailing separator survives only if some segment remains, so "/" stays "/" and "a/.."
    // gives "".
    if (endsWithSep && !segs.empty()) out.push_back(sep);
    return true;
}

// Always emits backslashes, and a drive root becomes "C:\" even for a drive-relative "C:foo",
// which gives "C:\foo". Climbing above the root yields "".
std::string NormalizeWindows(std::string_view p) {
    std::string out;
    std::string root;
    std::string_view rest = p;
    if (HasDrive(p)) {
        root = std::string(p.substr(0, 2)) + "\\";
        rest = p.substr(2);
    } else if (p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) {
        root = "\\\\";  // a share: \\server\share
        rest = p.substr(2);
    } else if (!p.empty() && IsSep(p[0])) {
        root = "\\";
        rest = p.substr(1);
    }
    if (!NormalizeSegments(rest, '\\', out, root)) return {};
    return out;
}

// A relative path keeps no root, so "a/../b" gives "b" while "a/../.." gives "".
std::string NormalizePosix(std::string_view p) {
    std::string out;
    bool abs = !p.empty() && IsSep(p[0]);
    if (!NormalizeSegments(abs ? p.substr(1) : p, '/', out, abs ? "/" : "")) return {};
    return out;
}

std::mutex& RandMutex() {
    static std::mutex m;
    return m;
}

std::mt19937_64& RandEngine() {
    // Seeded once: reseeding from the clock on every draw repeats the same
    // numbers within one clock tick.
    static std::mt19937_64 engine = [] {
        std::random_device rd;
        // The process id joins the device entropy so that processes started together draw
        // different sequences.
        std::seed_seq seq{rd(), rd(), rd(), rd(), static_cast<unsigned>(getpid())};
        return std::mt19937_64(seq);
    }();
    return engine;
}

struct LocaleEntry {
    const char* locale;
    int32_t id;
    const char* name;  // in its own language
};

// POSIX locale names and the numeric language identifiers the dictionaries
// are named after. The first entry of a language is its main locale.
const LocaleEntry kLocales[] = {
    {"zh_CN", 2052, "中文(中华人民共和国)"}, {"zh_TW", 1028, "中文(台灣)"}, {"zh_HK", 3076, "中文(香港特別行政區)"},
    {"zh_SG", 4100, "中文(新加坡)"}, {"zh_MO", 5124, "中文(澳門特別行政區)"},
    {"en_US", 1033, "English (United States)"}, {"en_GB", 2057, "English (United Kingdom)"},
    {"en_AU", 3081, "English (Australia)"}, {"en_CA", 4105, "English (Canada)"}, {"en_NZ", 5129, "English (New Zealand)"},
    {"en_IE", 6153, "English (Ireland)"}, {"en_ZA", 7177, "English (South Africa)"}, {"en_JM", 8201, "English (Jamaica)"},
    {"en_BZ", 10249, "English (Belize)"}, {"en_TT", 11273, "English (Trinidad and Tobago)"},
    {"en_ZW", 12297, "English (Zimbabwe)"}, {"en_PH", 13321, "English (Philippines)"}, {"en_IN", 16393, "English (India)"},
    {"en_SG", 18441, "English (Singapore)"},
    {"ar_SA", 1025, "العربية (المملكة العربية السعودية)"}, {"ar_IQ", 2049, "العربية (العراق)"}, {"ar_EG", 3073, "العربية (مصر)"},
    {"ar_LY", 4097, "العربية (ليبيا)"}, {"ar_DZ", 5121, "العربية (الجزائر)"}, {"ar_MA", 6145, "العربية (المغرب)"},
    {"ar_TN", 7169, "العربية (تونس)"}, {"ar_OM", 8193, "العربية (عمان)"}, {"ar_YE", 9217, "العربية (اليمن)"},
    {"ar_SY", 10241, "العربية (سوريا)"}, {"ar_JO", 11265, "العربية (الأردن)"}, {"ar_LB", 12289, "العربية (لبنان)"},
    {"ar_KW", 13313, "العربية (الكويت)"}, {"ar_AE", 14337, "العربية (الإمارات العربية المتحدة)"},
    {"ar_BH", 15361, "العربية (البحرين)"}, {"ar_QA", 16385, "العربية (قطر)"},
    {"fr_FR", 1036, "Français (France)"}, {"fr_BE", 2060, "Français (Belgique)"}, {"fr_CA", 3084, "Français (Canada)"},
    {"fr_CH", 4108, "Français (Suisse)"}, {"fr_LU", 5132, "Français (Luxembourg)"}, {"fr_MC", 6156, "Français (Monaco)"},
    {"de_DE", 1031, "Deutsch (Deutschland)"}, {"de_CH", 2055, "Deutsch (Schweiz)"}, {"de_AT", 3079, "Deutsch (Österreich)"},
    {"de_LU", 4103, "Deutsch (Luxemburg)"}, {"de_LI", 5127, "Deutsch (Liechtenstein)"},
    {"es_ES", 3082, "Español (España)"}, {"es_MX", 2058, "Español (México)"}, {"es_AR", 11274, "Español (Argentina)"},
    {"es_CO", 9226, "Español (Colombia)"}, {"es_CL", 13322, "Español (Chile)"},
    {"it_IT", 1040, "Italiano (Italia)"}, {"it_CH", 2064, "Italiano (Svizzera)"},
    {"pt_BR", 1046, "Português (Brasil)"}, {"pt_PT", 2070, "Português (Portugal)"},
    {"nb_NO", 1044, "Norsk bokmål (Norge)"}, {"nn_NO", 2068, "Norsk nynorsk (Noreg)"},
    {"sv_SE", 1053, "Svenska (Sverige)"}, {"sv_FI", 2077, "Svenska (Finland)"},
    {"ja_JP", 1041, "日本語 (日本)"}, {"ko_KR", 1042, "한국어 (대한민국)"}, {"ru_RU", 1049, "Русский (Россия)"},
    {"bg_BG", 1026, "Български (България)"}, {"ca_ES", 1027, "Català (Espanya)"}, {"cs_CZ", 1029, "Čeština (Česká republika)"},
    {"da_DK", 1030, "Dansk (Danmark)"}, {"el_GR", 1032, "Ελληνικά (Ελλάδα)"}, {"fi_FI", 1035, "Suomi (Suomi)"},
    {"he_IL", 1037, "עברית (ישראל)"}, {"hu_HU", 1038, "Magyar (Magyarország)"}, {"is_IS", 1039, "Íslenska (Ísland)"},
    {"nl_NL", 1043, "Nederlands (Nederland)"}, {"nl_BE", 2067, "Nederlands (België)"}, {"pl_PL", 1045, "Polski (Polska)"},
    {"ro_RO", 1048, "Română (România)"}, {"hr_HR", 1050, "Hrvatski (Hrvatska)"}, {"sk_SK", 1051, "Slovenčina (Slovensko)"},
    {"sq_AL", 1052, "Shqip (Shqipëri)"}, {"th_TH", 1054, "ไทย (ไทย)"}, {"tr_TR", 1055, "Türkçe (Türkiye)"},
    {"ur_PK", 1056, "اردو (پاکستان)"}, {"id_ID", 1057, "Bahasa Indonesia (Indonesia)"}, {"uk_UA", 1058, "Українська (Україна)"},
    {"be_BY", 1059, "Беларуская (Беларусь)"}, {"sl_SI", 1060, "Slovenščina (Slovenija)"}, {"et_EE", 1061, "Eesti (Eesti)"},
    {"lv_LV", 1062, "Latviešu (Latvija)"}, {"lt_LT", 1063, "Lietuvių (Lietuva)"}, {"fa_IR", 1065, "فارسی (ایران)"},
    {"vi_VN", 1066, "Tiếng Việt (Việt Nam)"}, {"hy_AM", 1067, "Հայերեն (Հայաստան)"}, {"az_AZ", 1068, "Azərbaycan (Azərbaycan)"},
    {"eu_ES", 1069, "Euskara (Espainia)"}, {"mk_MK", 1071, "Македонски (Македонија)"}, {"af_ZA", 1078, "Afrikaans (Suid-Afrika)"},
    {"ka_GE", 1079, "ქართული (საქართველო)"}, {"fo_FO", 1080, "Føroyskt (Føroyar)"}, {"hi_IN", 1081, "हिन्दी (भारत)"},
    {"ms_MY", 1086, "Bahasa Melayu (Malaysia)"}, {"kk_KZ", 1087, "Қазақ (Қазақстан)"}, {"sw_KE", 1089, "Kiswahili (Kenya)"},
    {"uz_UZ", 1091, "Oʻzbek (Oʻzbekiston)"}, {"tt_RU", 1092, "Татар (Россия)"}, {"pa_IN", 1094, "ਪੰਜਾਬੀ (ਭਾਰਤ)"},
    {"gu_IN", 1095, "ગુજરાતી (ભારત)"}, {"ta_IN", 1097, "தமிழ் (இந்தியா)"}, {"te_IN", 1098, "తెలుగు (భారతదేశం)"},
    {"kn_IN", 1099, "ಕನ್ನಡ (ಭಾರತ)"}, {"mr_IN", 1102, "मराठी (भारत)"}, {"mn_MN", 1104, "Монгол (Монгол)"},
    {"gl_ES", 1110, "Galego (España)"}, {"sr_RS", 2074, "Srpski (Srbija)"}, {"sr_RS@cyrillic", 3098, "Српски (Србија)"},
};

// Groups of language identifiers that stand in for each other.
const std::vector<std::vector<int32_t>>& LangGroups() {
    static const std::vector<std::vector<int32_t>> groups = {
        {1, 1025, 2049, 3073, 4097, 5121, 6145, 7169, 8193, 9217, 10241, 11265, 12289, 13313, 14337, 15361, 16385},
        {1024, 2048, 2052, 4100},
        {9, 1033, 2057, 3081, 4105, 5129, 6153, 7177, 8201, 9225, 10249, 11273, 12297, 13321},
        {12, 1036, 2060, 3084, 4108, 5132, 6156},
        {2, 1026}, {5, 1029}, {11, 1035}, {14, 1038}, {18, 1042}, {25, 1049}, {27, 1051}, {47, 1071}, {55, 1079},
        {57, 1081}, {63, 1087}, {67, 1091}, {73, 1097}, {79, 1103}, {2074, 3098}, {30, 1054}, {32, 1056}, {34, 1058},
        {36, 1060}, {39, 1063}, {38, 1062}, {41, 1065},
        {16, 1040, 2064}, {20, 2068, 1044}, {22, 1046, 2070}, {29, 1053, 2077}, {44, 1068, 2092},
        {3076, 1028, 4, 5124},
    };
    return groups;
}

int32_t LangIDFromEnv(const char* const* vars) {
    // The first variable that is set and non-empty decides. An unrecognized value there, such as
    // "C", gives 1033 rather than falling through to later variables, and 0 means none were set.
    for (const char* const* v = vars; *v; ++v) {
        const char* val = std::getenv(*v);
        if (val && *val) {
            int32_t id = LangIDFromLocale(val);
            return id ? id : 1033;
        }
    }
    return 0;
}

}  // namespace

// ---- paths ----

std::string GetFilePart(std::string_view FileName, int32_t FilePart) {
    // Path and FileTitle split at the last separator after index 0. "C:\d\f.txt" gives "C:\d" and
    // "f.txt", "C:\f.txt" gives "C:\" and "f.txt", "/f.txt" gives "/" and "f.txt", and "d/" gives
    // "d" and ".".
    switch (FilePart) {
    case xpFilePart_Path:
    case xpFilePart_FileTitle: {
        // A separator at the very start does not split ("\f.txt", "/f.txt").
        std::size_t last = std::string_view::npos;
        for (std::size_t i = 1; i < FileName.size(); ++i)
            if (IsSep(FileName[i])) last = i;
        std::string path, title;
        if (last == std::string_view::npos) {
            if (!FileName.empty() && IsSep(FileName[0])) {
                path = std::string(1, FileName[0]);
                title = std::string(FileName.substr(1));
            } else {
                title = std::string(FileName);
            }
        } else {
            path = std::string(FileName.substr(0, last));
            if (!path.empty() && path.back() == ':') path.push_back(FileName[last]);  // "C:\"
            title = std::string(FileName.substr(last + 1));
        }
        if (FilePart == xpFilePart_Path) return path;
        return title.empty() ? "." : title;
    }
    case xpFilePart_ExtName: {
        std::size_t p = FileName.find('.');
        return p == std::string_view::npos ? std::string() : std::string(FileName.substr(p + 1));
    }
    case xpFilePart_DriveNo: {
        // Text before the first colon, e.g. "C" for "C:\x"; empty when there is none.
        std::size_t p = FileName.find(':');
        return p == std::string_view::npos ? std::string() : std::string(FileName.substr(0, p));
    }
    default:
        // An unknown part number returns the literal text "Error", not an empty string.
        return "Error";
    }
}

std::string GetAbsoluteFilePath(std::string_view Base, std::string_view Current) {
    // Base decides the style: a drive or any backslash means Windows. An empty Base lets Current
    // decide the same way, and anything else is POSIX.
    bool windows = HasDrive(Base) || Base.find('\\') != std::string_view::npos ||
                   (Base.empty() && (HasDrive(Current) || Current.find('\\') != std::string_view::npos));
    if (windows) {
        std::string folder = GetFilePart(Current, xpFilePart_Path);
        if (folder.size() >= 3 && folder[1] == ':' && IsSep(folder[2])) return NormalizeWindows(Current);
        if (HasDrive(Current)) return NormalizeWindows(Current);
        // A rooted path without a drive borrows Base's drive: Base "D:\w" and Current "\x" give
        // "D:\x".
        if (!Current.empty() && IsSep(Current[0])) {
            std::string drive = HasDrive(Base) ? std::string(Base.substr(0, 2)) : std::string();
            return NormalizeWindows(drive + std::string(Current));
        }
        return NormalizeWindows(std::string(Base) + "\\" + std::string(Current));
    }
    // An absolute Current ignores Base; otherwise they are joined and resolved, e.g. "/home/u" and
    // "../x" give "/home/x".
    if (!Current.empty() && IsSep(Current[0])) return NormalizePosix(Current);
    if (Base.empty()) return NormalizePosix(Current);
    return NormalizePosix(std::string(Base) + "/" + std::string(Current));
}

// Creates each component in turn, accepting an existing one only if it is a directory. A relative
// path is built from ".", "" returns "OK", and filesystem exceptions become their what() text.
std::string ZoMkDir(const std::string& Path, mode_t mode) {
    try {
        if (Path.empty()) return "OK";
        fs::path p(Path);
        fs::path cur = p.is_absolute() ? p.root_path() : fs::path(".");
        for (const auto& part : p.relative_path()) {
            if (part.empty() || part == ".") continue;
            cur /= part;
            if (::mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) return ErrText(errno);
            struct stat st {};
            if (::stat(cur.c_str(), &st) != 0) return ErrText(errno);
            if (!S_ISDIR(st.st_mode)) return "Not a directory: " + cur.string();
        }
        return "OK";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// ---- text files ----

int32_t ReadTextFile(const std::string& path, std::string& out, std::string& errText, paxCodePage cp) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        errText = path + ": " + ErrText(e);
        return ErrNumberFor(e);
    }
    std::string bytes;
    struct stat st {};
    // The size only sizes the buffer; a failed fstat just skips the reservation.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    int e = ReadAllFd(fd, bytes);
    ::close(fd);
    if (e != 0) {
        errText = path + ": " + ErrText(e);
        return ErrNumberFor(e);
    }
    if (cp == paxCodePage_Auto) {
        // In Auto mode a UTF-8 byte-order mark is removed and the rest is taken as UTF-8
        // unchecked. With an explicit code page the mark stays in the text.
        if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            out = bytes.substr(3);
            return 0;
        }
        // Only text that fails UTF-8 validation is taken as GB18030.
        cp = IsValidUtf8(bytes) ? paxCodePage_UTF8 : paxCodePage_GB18030;
    }
    out = cp == paxCodePage_UTF8 ? std::move(bytes) : Gb18030ToUtf8(bytes);
    return 0;
}

int32_t WriteFileAtomic(const std::string& path, std::string_view bytes, std::string& errText, mode_t mode) {
    fs::path target(path);
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The temporary file lives in the target's own folder so the final rename stays within one
    // file system. mkstemp fills in the trailing X's, and it needs a writable buffer, hence the
    // vector copy.
    std::string tmpl = (dir / ("." + target.filename().string() + ".tmpXXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        int e = errno;
        errText = ErrText(e);
        return ErrNumberFor(e);
    }
    auto fail = [&](int e) {
        ::close(fd);
        ::unlink(name.data());
        errText = ErrText(e);
        return ErrNumberFor(e);
    };
    struct stat st {};
    mode_t m;
    // A replaced file keeps its permission bits. A new one gets mode less the umask, which can
    // only be read by setting it and putting it back.
    if (::stat(path.c_str(), &st) == 0) {
        m = st.st_mode & 07777;
    } else {
        mode_t um = ::umask(0);
        ::umask(um);
        m = mode & ~um;
    }
    // mkstemp creates the file with owner-only access, so the bits chosen above must be applied
    // explicitly.
    if (::fchmod(fd, m) != 0) return fail(errno);
    if (int e = WriteAllFd(fd, bytes); e != 0) return fail(e);
    // Data reaches the disk before the rename makes it visible under the target name.
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(name.data());
        errText = ErrText(e);
        return ErrNumberFor(e);
    }
    // rename replaces the target in one step; on failure the temporary file is removed and the old
    // target is left as it was.
    if (::rename(name.data(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(name.data());
        errText = ErrText(e);
        return ErrNumberFor(e);
    }
    return 0;
}

int32_t WriteTextFile(const std::string& path, std::string_view text, std::string& errText, paxCodePage cp,
                      mode_t mode) {
    // Any other code page, Auto included, is written as GB18030.
    if (cp == paxCodePage_UTF8) return WriteFileAtomic(path, text, errText, mode);
    return WriteFileAtomic(path, Utf8ToGb18030(text), errText, mode);
}

int32_t AppendTextFile(const std::string& path, std::string_view text, std::string& errText, paxCodePage cp) {
    // Not atomic: bytes go straight onto the end of the file, which is created with 0666 less the
    // umask if missing.
    std::string bytes = cp == paxCodePage_UTF8 ? std::string(text) : Utf8ToGb18030(text);
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        int e = errno;
        errText = ErrText(e);
        return ErrNumberFor(e);
    }
    int e = WriteAllFd(fd, bytes);
    ::close(fd);
    if (e != 0) {
        errText = ErrText(e);
        return ErrNumberFor(e);
    }
    return 0;
}

int32_t LoadFile1(const std::string& FilePath, std::string& strData, std::string& OptString, paxCodePage cp) {
    std::string err;
    int32_t r = ReadTextFile(FilePath, strData, err, cp);
    // OptString gets "OK" on success or the error text, and the numeric code is returned either
    // way.
    OptString = r == 0 ? "OK" : err;
    return r;
}

namespace {

// Byte copy of a whole file, atomically replacing the target.
int32_t CopyFileBytes(const std::string& from, const std::string& to, std::string& err) {
    std::string bytes;
    // Reading as UTF-8 skips conversion, so the bytes are copied unchanged.
    int32_t r = ReadTextFile(from, bytes, err, paxCodePage_UTF8);
    if (r != 0) return r;
    return WriteFileAtomic(to, bytes, err);
}

}  // namespace

int32_t SaveFile1(const std::string& FilePath, std::string_view sData, const std::string& MirrorFile,
                  const std::string& BackupFile, std::string& OptString, paxCodePage cp) {
    std::string err;
    if (!BackupFile.empty()) {
        struct stat st {};
        if (::stat(FilePath.c_str(), &st) == 0) {
            int32_t r = CopyFileBytes(FilePath, BackupFile, err);
            if (r == 70) {  // refused: retry once without the old backup
                ::unlink(BackupFile.c_str());
                r = CopyFileBytes(FilePath, BackupFile, err);
            }
            if (r != 0) {
                OptString = "BackupFile Fail:" + err;
                return -1;
            }
        }
    }
    // The new text goes to a temporary file that replaces the old one only
    // once it is complete: the old file is never deleted first.
    if (WriteTextFile(FilePath, sData, err, cp) != 0) {
        OptString = "Save File Fail:" + err;
        return -1;
    }
    if (!MirrorFile.empty() && CopyFileBytes(FilePath, MirrorFile, err) != 0) {
        OptString = "Save Mirror File Fail:" + err;
        return -1;
    }
    OptString = "OK";
    return 0;
}

// ---- private folders ----

std::string EnsurePrivateFolder(const std::string& path) {
    if (path.empty()) return "No folder given";
    struct stat st {};
    // lstat examines a link itself rather than what it points to.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return path + ": " + ErrText(errno);
        fs::path p(path);
        if (p.has_parent_path()) {
            // Missing parents are created with owner-only access as well.
            std::string r = ZoMkDir(p.parent_path().string(), 0700);
            if (r != "OK") return r;
        }
        // EEXIST is tolerated for a folder created between the lstat and the mkdir; the second
        // lstat then checks whatever is there.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return path + ": " + ErrText(errno);
        if (::lstat(path.c_str(), &st) != 0) return path + ": " + ErrText(errno);
    }
    if (S_ISLNK(st.st_mode)) return path + ": is a link, not a private folder";
    if (!S_ISDIR(st.st_mode)) return path + ": not a folder";
    if (st.st_uid != ::geteuid()) return path + ": owned by another user";
    // A folder of this user that is open to others is tightened to 0700. A link or another user's
    // folder is refused, not changed.
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return path + ": " + ErrText(errno);
    return "OK";
}

// Makes the same checks as EnsurePrivateFolder but only reports and never creates or changes
// anything.
std::string CheckPrivateFolder(const std::string& path) {
    struct stat st {};
    if (path.empty()) return "No folder given";
    if (::lstat(path.c_str(), &st) != 0) return path + ": " + ErrText(errno);
    if (S_ISLNK(st.st_mode)) return path + ": is a link, not a private folder";
    if (!S_ISDIR(st.st_mode)) return path + ": not a folder";
    if (st.st_uid != ::geteuid()) return path + ": owned by another user";
    if ((st.st_mode & 077) != 0) return path + ": open to other users";
    return "OK";
}

bool IsDirectlyInside(const std::string& folder, const std::string& path) {
    // Both paths are resolved lexically with no link resolution, and only absolute POSIX results
    // count. Folder "/a/b/" with "/a/b/../b/c" is true, "/a/b/c/d" is false, and a path ending in
    // "/" is false.
    std::string f = GetAbsoluteFilePath("", folder);
    std::string p = GetAbsoluteFilePath("", path);
    if (f.empty() || p.empty() || f.front() != '/' || p.front() != '/') return false;
    if (f.size() > 1 && f.back() == '/') f.pop_back();
    std::size_t slash = p.rfind('/');
    if (slash == std::string::npos || slash + 1 >= p.size()) return false;
    std::string parent = slash == 0 ? "/" : p.substr(0, slash);
    return parent == f;
}

int OpenPrivateFile(const std::string& path, int flags, std::string& errText, mode_t mode) {
    // O_NOFOLLOW makes the open fail when the last component is a link. The fstat below checks the
    // object actually opened, so nothing can be swapped in between check and use. The caller
    // closes the returned descriptor.
    int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        errText = ErrText(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        errText = path + ": not a file of this user";
        return -1;
    }
    return fd;
}

bool ReadPrivateFile(const std::string& path, std::string& out, std::string& errText) {
    int fd = OpenPrivateFile(path, O_RDONLY, errText);
    if (fd < 0) return false;
    out.clear();
    // Returns false with errText set on any read error; out may then hold part of the file.
    int e = ReadAllFd(fd, out);
    ::close(fd);
    if (e != 0) errText = ErrText(e);
    return e == 0;
}

// Appends to out without clearing it. Retries on EINTR, returns 0 at end of file or the errno of a
// failed read, and turns a throw from append into ENOMEM so the noexcept holds.
int ReadAllFd(int fd, std::string& out) noexcept {
    try {
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (n == 0) return 0;
            out.append(buf, static_cast<std::size_t>(n));
        }
    } catch (...) {
        return ENOMEM;
    }
}

// Loops because write may accept only part of the data; returns 0 or the errno.
int WriteAllFd(int fd, std::string_view data) noexcept {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

// ---- URLs ----

std::string GetURLPart(std::string_view Url, int32_t URLPart) {
    try {
        std::string orig = Trim(Url);
        // Positions found in the lower-cased form are used in the original.
        std::string low = LCaseAscii(orig);
        std::string proto, prefix;
        // The prefix test is case-insensitive; proto becomes the upper-cased scheme without "://",
        // e.g. "HTTPS".
        for (const char* s : {"ftp://", "http://", "https://"}) {
            if (low.rfind(s, 0) == 0) {
                prefix = s;
                proto = UCase(std::string(s).substr(0, std::strlen(s) - 3));
            }
        }
        // Without a known scheme, the host is taken from the start of the string.
        std::size_t hostEnd = low.find_first_of("/?", prefix.size());
        if (hostEnd == std::string::npos) hostEnd = low.size();
        // Path and document come from the part before the query: a "/" in
        // the query does not separate folders.
        std::size_t q = orig.find('?', hostEnd);
        std::string pathPart = orig.substr(hostEnd, (q == std::string::npos ? orig.size() : q) - hostEnd);
        switch (URLPart) {
        case xpURLPart_Protocol:
            return proto;
        case xpURLPart_WebSite:
            return LCase(orig.substr(0, hostEnd));
        case xpURLPart_Path: {
            std::size_t last = pathPart.rfind('/');
            // A document directly under the root, or no path at all, gives "/".
            if (last == std::string::npos || last == 0) return "/";
            return pathPart.substr(0, last);
        }
        case xpURLPart_Document: {
            std::size_t last = pathPart.rfind('/');
            return last == std::string::npos ? std::string() : pathPart.substr(last + 1);
        }
        case xpURLPart_CgiPara: {
            std::size_t qq = orig.find('?');
            return qq == std::string::npos ? std::string() : LCase(orig.substr(qq + 1));
        }
        default:
            return {};
        }
    } catch (...) {
        // Any exception yields an empty string for every part.
        return {};
    }
}

// ---- system queries ----

std::string GetUserName() {
    struct passwd pw {};
    struct passwd* res = nullptr;
    std::vector<char> buf(16384);
    // Uses the reentrant lookup with a 16 KiB buffer; failure or no entry gives an empty name, and
    // longer names are cut to 50 bytes.
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &res) != 0 || !res) return {};
    std::string n = res->pw_name ? res->pw_name : "";
    return n.substr(0, 50);
}

std::string GetComputerName() {
    char b[256] = {};
    // The buffer starts zeroed and one byte is held back, so the name is terminated even if
    // gethostname truncates it.
    if (gethostname(b, sizeof b - 1) != 0) return {};
    return std::string(b).substr(0, 255);
}

int32_t LangIDFromLocale(std::string_view loc) {
    // The code set is dropped and the modifier kept: "sr_RS.UTF-8@cyrillic" becomes
    // "sr_RS@cyrillic" and gives 3098. Then the match is tried without the modifier, then by
    // language alone, always ignoring case. An empty string, "C" or "POSIX" gives 0.
    std::string modifier;
    std::size_t at = loc.find('@');
    if (at != std::string_view::npos) {
        modifier = std::string(loc.substr(at));
        loc = loc.substr(0, at);
    }
    std::size_t dot = loc.find('.');
    if (dot != std::string_view::npos) loc = loc.substr(0, dot);
    std::string key = std::string(loc) + modifier;
    for (const auto& e : kLocales)
        if (IEquals(key, e.locale)) return e.id;
    for (const auto& e : kLocales)
        if (IEquals(loc, e.locale)) return e.id;
    // Language without (or with an unknown) region: its main locale.
    std::string lang(loc.substr(0, loc.find('_')));
    if (lang.empty()) return 0;
    // The first table entry of the language is used: "de_XX" gives 1031 and "en" gives 1033.
    for (const auto& e : kLocales) {
        std::string_view el(e.locale);
        if (IEquals(el.substr(0, el.find('_')), lang)) return e.id;
    }
    return 0;
}

std::string LocaleFromLangID(int32_t LangID) {
    // The first table entry with the id wins; an unknown id gives an empty string.
    for (const auto& e : kLocales)
        if (e.id == LangID) return e.locale;
    return {};
}

int32_t GetUserLangID() {
    static const char* const vars[] = {"LC_ALL", "LC_MESSAGES", "LANG", nullptr};
    int32_t id = LangIDFromEnv(vars);
    // The environment comes first, then the system locale files, which themselves fall back to
    // 1033, so the result is never 0.
    return id ? id : GetSysLangID();
}

int32_t GetSysLangID() {
    // The files are read in order, and the first LANG line that maps to a known locale wins.
    // Unreadable files are skipped.
    for (const char* f : {"/etc/default/locale", "/etc/locale.conf"}) {
        std::string text, err;
        if (ReadTextFile(f, text, err, paxCodePage_UTF8) != 0) continue;
        std::size_t p = 0;
        while (p < text.size()) {
            std::size_t e = text.find('\n', p);
            if (e == std::string::npos) e = text.size();
            std::string line = TrimWhite(std::string_view(text).substr(p, e - p));
            p = e + 1;
            if (line.rfind("LANG=", 0) != 0) continue;
            std::string v = line.substr(5);
            // A leading quote and the last character are both removed, so LANG="de_DE.UTF-8" gives
            // de_DE.UTF-8.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
            int32_t id = LangIDFromLocale(v);
            if (id) return id;
        }
    }
    return 1033;
}

std::string GetLangInf(int32_t LangID) {
    // Returns the locale's name in its own language; an empty string for an unknown id.
    for (const auto& e : kLocales)
        if (e.id == LangID) return e.name;
    return {};
}

namespace {

std::vector<int32_t> LangGroupOf(int32_t LangID) {
    // Returns a copy of the first group containing the id, or an empty list.
    for (const auto& g : LangGroups())
        for (int32_t id : g)
            if (id == LangID) return g;
    return {};
}

}  // namespace

std::string GetAboutLangIDList(int32_t LangID) {
    // Example: 1036 gives "<12><1036><2060><3084><4108><5132><6156>"; an id in no group gives "".
    std::string r;
    for (int32_t m : LangGroupOf(LangID)) r += "<" + std::to_string(m) + ">";
    return r;
}

std::string FindHelpFile(const std::string& folder, const std::string& title, int32_t LangID) {
    // The requested id is tried first, then the other members of its group in group order. For
    // each id, "<title>_<id>.chm" in folder comes before "Help/<title>_<id>.html". Only regular
    // files count, and stat follows links.
    if (LangID <= 0) LangID = GetUserLangID();
    std::vector<int32_t> ids{LangID};
    for (int32_t id : LangGroupOf(LangID))
        if (id != LangID) ids.push_back(id);
    auto regular = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };
    for (int32_t id : ids) {
        const std::string name = title + "_" + std::to_string(id);
        for (const std::string& p : {folder + "/" + name + ".chm", folder + "/Help/" + name + ".html"})
            if (regular(p)) return p;
    }
    return {};
}

// ---- random ----

uint64_t RandomU64() {
    // Every draw locks the one mutex because the engine is shared by all callers.
    std::lock_guard<std::mutex> lock(RandMutex());
    return RandEngine()();
}

int32_t GetRandNum(int32_t BeginNum, int32_t EndNum) {
    // Both bounds are inclusive and may come in either order: (10, 1) draws from 1 to 10.
    int32_t lo = std::min(BeginNum, EndNum), hi = std::max(BeginNum, EndNum);
    std::lock_guard<std::mutex> lock(RandMutex());
    return std::uniform_int_distribution<int32_t>(lo, hi)(RandEngine());
}

std::string GetRandString(int32_t StrLen, int32_t MemberType) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    if (StrLen <= 0) return out;
    std::lock_guard<std::mutex> lock(RandMutex());
    auto& g = RandEngine();
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    for (int32_t i = 0; i < StrLen; ++i) {
        switch (MemberType) {
        case xpGetRandString_NumberOnly:
            out.push_back(static_cast<char>(pick('0', '9')));
            break;
        case xpGetRandString_NumberAndLetter: {
            // The class is drawn first, so digits make up about a third of the characters even
            // though there are fewer of them than letters.
            int cls = pick(0, 2);
            out.push_back(static_cast<char>(cls == 0 ? pick('0', '9') : cls == 1 ? pick('A', 'Z') : pick('a', 'z')));
            break;
        }
        case xpGetRandString_DisplayChar:
            // 33 to 126 are the printable ASCII characters without the space.
            out.push_back(static_cast<char>(pick(33, 126)));
            break;
        case xpGetRandString_AllAsciiChar: {
            // Each step emits two hex digits for one random byte, so the result is twice StrLen
            // long.
            int b = pick(0, 255);
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 15]);
            break;
        }
        default:
            // An unknown MemberType returns an empty string, not a partly built one.
            return {};
        }
    }
    return out;
}

}  // namespace pax
