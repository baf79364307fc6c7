// KelvoInstApp deploying by FTP to a real server: a folder that does not
// exist yet, a second deployment over the first (asked; the old file kept
// in the data folder), a wrong password, plain FTP and both kinds of TLS.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "FtpFixture.h"
#include "KelvoInstApp.h"
#include "KelvoScriptPrep.h"
#include "KelvoSettings.h"
#include "KelvoText.h"
#include "TestFiles.h"
#include "TestSettings.h"

namespace fs = std::filesystem;
using namespace kelvo_ftp;
using namespace kelvo::deploy;

namespace {

// Records each completed copy as "remote#n" and each overwrite question. answer is the reply to
// AskOverwrite, which defaults to No.
struct Recorder : KelvoInstEvents {
    std::vector<std::string> copied, asked;
    bool answer = false;
    void CopyFileComplete(const std::string&, const std::string& RemoteFile, int32_t n) override {
        copied.push_back(RemoteFile + "#" + std::to_string(n));
    }
    bool AskOverwrite(const std::string& RemoteFile) override {
        asked.push_back(RemoteFile);
        return answer;
    }
};

// The shipped MySQL gateway prepared with a handshake, in the test's temp folder.
std::string PreparedCopy(const std::string& key) {
    // Reads the shipped kelvo_mysql.php, prepares it with the given handshake and writes it to
    // TempPath. EXPECT failures are recorded without stopping the test, and the returned path is
    // then empty.
    const ScriptKind& k = *FindKind("kelvo_mysql.php");
    std::string bytes, prepared, error;
    EXPECT_TRUE(ReadShippedScript(KELVO_SOURCE_SCRIPT_DIR, k, bytes, error)) << error;
    EXPECT_TRUE(PrepareScript(bytes, k, key, "25", prepared, error)) << error;
    const std::string path = WritePreparedCopy(KelvoSettings().TempPath, k, prepared, error);
    EXPECT_FALSE(path.empty()) << error;
    return path;
}

// Host picks the fixture's port for the scheme. A CA file is set only for the TLS schemes, so
// plain ftp leaves CAFile as it was.
void SetFtp(KelvoInstApp& app, const std::string& folder, const char* scheme = "ftp") {
    app.SetInstType(xpKelvoInstType_FTP);
    app.IISFTPHost = Host(scheme);
    app.IISFTPUser = User();
    app.IISFTPPassword = Pwd();  // holds "@", ":", "/" and "#"
    app.FileInstPath = folder;
    if (std::string(scheme) != "ftp") app.CAFile = CA();
}

// The names are sorted so the comparison does not depend on directory iteration order.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(DeployFtp, ToANewFolderThenOverItAskingFirst) {
    kelvotest::ScopedSettings settings;
    KelvoSettings().DataPath = settings.Dir() + "/Data";
    // The nested "/web/site" under the test's own folder makes Install create several missing
    // folders, and no concurrent test shares it.
    const std::string folder = OwnFolder("/web/site");
    const std::string first = PreparedCopy("first-key");
    Recorder rec;
    KelvoInstApp app;
    app.SetListener(&rec);
    SetFtp(app, folder);
    app.InstLocalFileList = first + "\r\n";
    app.Install();
    ASSERT_EQ(app.OptStatus(), 0) << app.OptString();
    EXPECT_EQ(app.OptString(), "OK");
    EXPECT_EQ(kelvotest::ReadBytes(Local(folder + "/kelvo_mysql.php")), kelvotest::ReadBytes(first));
    // One file deployed gives one completion, with n = 1, and no overwrite question on a new
    // folder.
    EXPECT_EQ(rec.copied, (std::vector<std::string>{folder + "/kelvo_mysql.php#1"}));
    EXPECT_TRUE(rec.asked.empty());
    EXPECT_EQ(Names(Local(folder)), (std::vector<std::string>{"kelvo_mysql.php"}));

    // Again, with another handshake: asked, and No keeps the deployed file.
    const std::string firstBytes = kelvotest::ReadBytes(first);
    const std::string second = PreparedCopy("second-key");
    // This list has no trailing CRLF, so a last line without an ending must be read as well.
    app.InstLocalFileList = second;
    app.Install();
    // With the answer No, Install fails, its message names the file, the deployed bytes stay as
    // they were and no backup is made.
    EXPECT_NE(app.OptStatus(), 0);
    EXPECT_NE(app.OptString().find(folder + "/kelvo_mysql.php"), std::string::npos) << app.OptString();
    EXPECT_EQ(rec.asked, (std::vector<std::string>{folder + "/kelvo_mysql.php"}));
    EXPECT_EQ(kelvotest::ReadBytes(Local(folder + "/kelvo_mysql.php")), firstBytes);
    EXPECT_TRUE(app.BackupPath().empty());

    // Yes: replaced; the old one kept in the private data folder, not on the server.
    rec.answer = true;
    app.Install();
    ASSERT_EQ(app.OptStatus(), 0) << app.OptString();
    EXPECT_EQ(kelvotest::ReadBytes(Local(folder + "/kelvo_mysql.php")), kelvotest::ReadBytes(second));
    ASSERT_FALSE(app.BackupPath().empty());
    // rfind(prefix, 0) == 0 is a starts-with check: the backup lies under DataPath.
    EXPECT_EQ(app.BackupPath().rfind(KelvoSettings().DataPath + "/", 0), 0u) << app.BackupPath();
    EXPECT_EQ(kelvotest::ReadBytes(app.BackupPath()), firstBytes);
    struct stat st {};
    ASSERT_EQ(::stat(app.BackupPath().c_str(), &st), 0);
    // The backup is 0600 and its folder 0700, so only the owner can read the old handshake.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(fs::path(app.BackupPath()).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The server folder still holds one file, so the backup was not placed beside the deployed
    // script.
    EXPECT_EQ(Names(Local(folder)), (std::vector<std::string>{"kelvo_mysql.php"}));

    // Neither the password nor the handshake reached the log.
    const std::string log = kelvotest::ReadBytes(KelvoSettings().LogFilePath);
    EXPECT_EQ(log.find(Pwd()), std::string::npos);
    EXPECT_EQ(log.find("second-key"), std::string::npos);
}

TEST(DeployFtp, AWrongPasswordEndsWithTheHintAndDeploysNothing) {
    kelvotest::ScopedSettings settings;
    const std::string folder = OwnFolder();
    KelvoInstApp app;
    SetFtp(app, folder);
    app.IISFTPPassword += "-wrong";
    app.InstLocalFileList = PreparedCopy("k") + "\r\n";
    app.Install();
    EXPECT_NE(app.OptStatus(), 0);
    // The hint is CRLF plus KelvoText's entry for __ChkFtpSet, with its default text, and it must
    // close OptString.
    const std::string hint = "\r\n" + KelvoText("Main", "__ChkFtpSet", "请检查FTP连接设置是否正确?");
    ASSERT_GE(app.OptString().size(), hint.size());
    EXPECT_EQ(app.OptString().substr(app.OptString().size() - hint.size()), hint) << app.OptString();
    // The failed login must not have created the test's folder on the server.
    EXPECT_FALSE(fs::exists(Local(folder)));
    // A refused scheme says so before any connection.
    app.IISFTPHost = "sftp://127.0.0.1";
    app.Install();
    EXPECT_NE(app.OptStatus(), 0);
    EXPECT_NE(app.OptString().find("ftps://"), std::string::npos) << app.OptString();
}

TEST(DeployFtp, OverTlsBothWaysAndTheClearTextWarning) {
    kelvotest::ScopedSettings settings;
    const std::string copy = PreparedCopy("tls-key");
    for (const char* scheme : {"ftpes", "ftps"}) {
        // Each scheme gets its own folder, so the second run deploys fresh rather than over the
        // first.
        const std::string folder = OwnFolder(std::string("/") + scheme);
        KelvoInstApp app;
        SetFtp(app, folder, scheme);
        EXPECT_EQ(app.ClearTextWarning(), "");
        app.InstLocalFileList = copy;
        app.Install();
        ASSERT_EQ(app.OptStatus(), 0) << scheme << ": " << app.OptString();
        EXPECT_EQ(kelvotest::ReadBytes(Local(folder + "/kelvo_mysql.php")), kelvotest::ReadBytes(copy));
    }
    KelvoInstApp plain;
    SetFtp(plain, "/");
    // Plain ftp with a password warns, while clearing the password removes the warning, since
    // nothing secret would go in clear text.
    EXPECT_NE(plain.ClearTextWarning(), "");
    plain.IISFTPPassword.clear();
    EXPECT_EQ(plain.ClearTextWarning(), "");
}

TEST(DeployFtp, TheFileListEndsAtTheFirstEmptyLineAndMustNotBeEmpty) {
    kelvotest::ScopedSettings settings;
    const std::string folder = OwnFolder();
    const std::string copy = PreparedCopy("k");
    const std::string other = settings.Dir() + "/other.php";
    std::ofstream(other) << "<?php echo 'OK';";
    Recorder rec;
    KelvoInstApp app;
    app.SetListener(&rec);
    SetFtp(app, folder);
    // The whitespace-only second line counts as empty and ends the list, so other.php is never
    // deployed and only one copy is reported.
    app.InstLocalFileList = copy + "\r\n  \r\n" + other + "\r\n";
    app.Install();
    ASSERT_EQ(app.OptStatus(), 0) << app.OptString();
    EXPECT_EQ(Names(Local(folder)), (std::vector<std::string>{"kelvo_mysql.php"}));
    EXPECT_EQ(rec.copied.size(), 1u);

    // Each of these fails: an empty list, a bare CRLF, and a list whose first line is blank.
    for (const char* list : {"", "\r\n", "  \r\nfile"}) {
        app.InstLocalFileList = list;
        app.Install();
        EXPECT_NE(app.OptStatus(), 0) << list;
    }
    // An app with no install type or host set fails and never reports "OK".
    KelvoInstApp none;
    none.InstLocalFileList = copy;
    none.Install();
    EXPECT_NE(none.OptStatus(), 0);
    EXPECT_NE(none.OptString(), "OK");
}
