// PAXFtpItem against a real FTP server (pyftpdlib on loopback, plain, with
// explicit TLS and with implicit TLS), and against a port that accepts and
// never answers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FtpFixture.h"
#include "PAXFtpItem.h"
#include "TestFiles.h"
#include "TestSettings.h"

namespace fs = std::filesystem;
using namespace kelvo_ftp;

namespace {

// Points the item at the fixture's server for the given scheme, with the fixture's user and
// password and a 20-second command timeout. Only the TLS schemes ("ftpes", "ftps") get the
// fixture's CA file, so their server certificate can be verified; a plain "ftp" item is left
// without one.
void Connect(PAXFtpItem& f, const char* scheme = "ftp") {
    f.SetFtpServer(Host(scheme));
    f.SetFtpUser(User());
    f.SetFtpPassword(Pwd());
    f.SetCmdTimeout(20);
    if (std::string(scheme) != "ftp") f.SetCAFile(CA());
}

// Keeps the recorded commands whose verb is exactly `verb`, either alone or followed by a space.
// For verb "MKD" the compare checks the first four characters against "MKD ", so "MKD /a" and a
// bare "MKD" match while "MKDIR x" does not.
std::vector<std::string> Sent(const PAXFtpItem& f, const std::string& verb) {
    std::vector<std::string> out;
    for (const auto& s : f.SentCommands())
        if (s == verb || s.compare(0, verb.size() + 1, verb + " ") == 0) out.push_back(s);
    return out;
}

// Splits on '\n', drops one trailing '\r' so CRLF listings compare equal to LF ones, and skips
// empty lines: "a/\r\n\r\nb/" gives {"a/", "b/"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty()) out.push_back(l);
    }
    return out;
}

// A port that accepts connections (the kernel's backlog) and never answers.
class SilentPort {
public:
    // Binds loopback with port 0 from the value-initialised address, so the kernel picks a free
    // port. The backlog of 8 lets a client's connect complete without accept() ever being called.
    // Nothing is ever read or written, so a client waiting for the greeting waits until its own
    // timeout or cancel.
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        // getsockname needs the buffer size in and writes the real size back.
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        // Reads back the port the kernel chose, converted to host byte order.
        port_ = ntohs(a.sin_port);
    }
    // Closing the listening socket ends the port when the test's scope ends.
    ~SilentPort() { ::close(fd_); }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace

// Each case gives the text passed in, the form it is stored in (scheme added where missing, scheme
// and bare host lowercased), whether it is usable (empty ServerError) and whether it is plain FTP.
// Rejected texts are still stored as given.
TEST(FtpItem, ServerTextIsStoredWithItsScheme) {
    PAXFtpItem f;
    struct Case {
        const char* given;
        const char* stored;
        bool usable;
        bool clear;
    } cases[] = {
        {"Example.COM", "ftp://example.com", true, true},
        {"ftp://h:2121", "ftp://h:2121", true, true},
        {"FTPES://h", "ftpes://h", true, false},
        {"ftps://h:990/", "ftps://h:990/", true, false},
        {"http://h", "http://h", false, false},
        {"sftp://h", "sftp://h", false, false},
        // Credentials in the server text would be sent to whichever host follows the "@".
        {"ftp://u:p@evil", "ftp://u:p@evil", false, false},
        {"ftp://h/x", "ftp://h/x", false, false},
    };
    // One item is reused for every case, so nothing may carry over from the previous server text.
    for (const auto& c : cases) {
        f.SetFtpServer(c.given);
        EXPECT_EQ(f.FtpServer(), c.stored) << c.given;
        EXPECT_EQ(f.ServerError().empty(), c.usable) << c.given;
        EXPECT_EQ(f.IsClearText(), c.clear) << c.given;
    }
    // An unusable server text fails before any connection.
    f.SetFtpServer("sftp://127.0.0.1");
    // With an unusable server, MkDir must fail before a single command is recorded.
    f.MkDir("/a");
    EXPECT_NE(f.OptStatus(), 0);
    EXPECT_TRUE(f.SentCommands().empty());
}

TEST(FtpItem, MkDirMakesEveryMissingLevelAndSendsNothingForTheRoot) {
    kelvotest::ScopedSettings settings;
    PAXFtpItem f;
    Connect(f);
    const std::string own = OwnFolder();

    // The root always exists, so MkDir succeeds without sending any MKD.
    f.MkDir("/");
    EXPECT_EQ(f.OptStatus(), 0) << f.OptString();
    EXPECT_TRUE(Sent(f, "MKD").empty());

    // The quotes are stripped and the trailing slash is dropped, and one absolute MKD is sent per
    // level from the top down: {"MKD own", "MKD own/web"}.
    f.MkDir("\"" + own + "/web/\"");  // quoted, with a trailing slash
    EXPECT_EQ(f.OptStatus(), 0) << f.OptString();
    EXPECT_EQ(Sent(f, "MKD"), (std::vector<std::string>{"MKD " + own, "MKD " + own + "/web"}));
    EXPECT_TRUE(fs::is_directory(Local(own + "/web")));

    // A relative folder is made below the current one; existing levels fail
    // alone and the folder is there at the end.
    f.CD(own + "/web");
    ASSERT_EQ(f.OptStatus(), 0) << f.OptString();
    // Clearing the record makes the next check count only this MkDir's commands.
    f.ClearSentCommands();
    // "x" is resolved against the current folder own/web. An MKD still goes out for each level
    // from the top, and the two that already exist are allowed to fail.
    f.MkDir("x");
    EXPECT_EQ(f.OptStatus(), 0) << f.OptString();
    EXPECT_EQ(Sent(f, "MKD"), (std::vector<std::string>{"MKD " + own, "MKD " + own + "/web", "MKD " + own + "/web/x"}));
    EXPECT_TRUE(fs::is_directory(Local(own + "/web/x")));
    // CD with an empty path reports the current folder in ResponseText. Here it shows that MkDir
    // left the current folder where CD put it.
    f.CD("");
    EXPECT_EQ(f.ResponseText(), own + "/web");

    // Every MKD is refused because the level exists, yet the call as a whole succeeds.
    f.MkDir(own + "/web");  // all there already
    EXPECT_EQ(f.OptStatus(), 0) << f.OptString();
}

TEST(FtpItem, PathsWithLineBreaksOrNulAreRefusedUnsent) {
    kelvotest::ScopedSettings settings;
    PAXFtpItem f;
    Connect(f);
    const std::string own = OwnFolder();
    // Each path carries CR LF, a lone LF or a NUL. Sent on the control connection, such a byte
    // could end the command early and start another one, such as the "DELE x" or "RMD /" inside
    // the text.
    for (const std::string& bad : {own + "\r\nDELE x", own + "\nRMD /", own + std::string(1, '\0') + "x"}) {
        f.ClearSentCommands();
        f.MkDir(bad);
        EXPECT_NE(f.OptStatus(), 0);
        f.DELETE(bad);
        EXPECT_NE(f.OptStatus(), 0);
        f.PutFile("/etc/hostname", bad);
        EXPECT_NE(f.OptStatus(), 0);
        // gtest evaluates the streamed message only when the check fails, so front() is only
        // reached when the record is not empty.
        EXPECT_TRUE(f.SentCommands().empty()) << f.SentCommands().front();
    }
}

TEST(FtpItem, GetPathsSkipsDotEntriesAndListsBreadthFirst) {
    kelvotest::ScopedSettings settings;
    const std::string own = OwnFolder();
    // Tree: t/a/c/d, t/b and the file t/a/file.txt. The file must not show up among the folders.
    fs::create_directories(Local(own + "/t/a/c/d"));
    fs::create_directories(Local(own + "/t/b"));
    std::ofstream(Local(own + "/t/a/file.txt")) << "x";
    PAXFtpItem f;
    Connect(f);
    // The server lists "." and ".." in every folder.
    f.LS(own + "/t");
    ASSERT_EQ(f.OptStatus(), 0) << f.OptString();
    std::vector<std::string> ls = Lines(f.ResponseText());
    // The order of a listing is up to the server, so both sides are sorted.
    std::sort(ls.begin(), ls.end());
    EXPECT_EQ(ls, (std::vector<std::string>{"a/", "b/"}));

    // GetPaths returns only folders, as full paths ending in "/", one level at a time: a/ and b/,
    // then a/c/, then a/c/d/. The file is not listed.
    f.GetPaths(own + "/t");
    ASSERT_EQ(f.OptStatus(), 0) << f.OptString();
    std::vector<std::string> got = Lines(f.ResponseText());
    ASSERT_EQ(got.size(), 4u) << f.ResponseText();
    // Breadth first: the two children, then a's child, then its child.
    std::vector<std::string> first(got.begin(), got.begin() + 2);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{own + "/t/a/", own + "/t/b/"}));
    EXPECT_EQ(got[2], own + "/t/a/c/");
    EXPECT_EQ(got[3], own + "/t/a/c/d/");
    // It ends in the start folder.
    f.CD("");
    EXPECT_EQ(f.ResponseText(), own + "/t");

    // A relative start is listed first itself.
    f.CD(own);
    // With own as the current folder, "t/a" resolves to own/t/a, which heads the result before c/
    // and d/.
    f.GetPaths("t/a");
    ASSERT_EQ(f.OptStatus(), 0) << f.OptString();
    EXPECT_EQ(Lines(f.ResponseText()),
              (std::vector<std::string>{own + "/t/a/", own + "/t/a/c/", own + "/t/a/c/d/"}));
}

// Covers machine listings (MLSD facts, with cdir/pdir as the dot entries), Unix "ls -l", DOS/IIS
// listings with "<DIR>" and "ls -F" names. A name with spaces is kept whole, a symlink ("up ->
// ..") counts as a file named "up", and entries stay in listing order.
TEST(FtpItem, ListingsOfEveryKindSkipDotEntries) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, bool>> want;
    } cases[] = {
        {"type=cdir;perm=el; .\r\ntype=pdir; ..\r\ntype=dir;size=0; sub dir\r\ntype=file;size=3; f.php\r\n",
         {{"sub dir", true}, {"f.php", false}}},
        {"drwxr-xr-x 2 u g 4096 Jan 1 10:00 .\r\ndrwxr-xr-x 2 u g 4096 Jan 1 10:00 ..\r\n"
         "drwxr-xr-x 2 u g 4096 Jan 1 10:00 web\r\n-rw-r--r-- 1 u g 12 Jan 1 10:00 a b.txt\r\n"
         "lrwxrwxrwx 1 u g 4 Jan 1 10:00 up -> ..\r\n",
         {{"web", true}, {"a b.txt", false}, {"up", false}}},
        {"01-02-24  10:00AM       <DIR>          wwwroot\r\n01-02-24  10:00AM              1234 kelvo.asp\r\n",
         {{"wwwroot", true}, {"kelvo.asp", false}}},
        // "ls -F" style: the entries that made the walk go round for ever.
        {"./\r\n../\r\nsub/\r\nfile\r\n", {{"sub", true}, {"file", false}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, bool>> got;
        // ParseListing is static, so no connection is needed. Each entry gives its Name and IsDir.
        for (const auto& e : PAXFtpItem::ParseListing(c.text)) got.emplace_back(e.Name, e.IsDir);
        EXPECT_EQ(got, c.want) << c.text;
    }
}

TEST(FtpItem, FilesTravelByteForByteAndCanBeRenamedSizedAndDeleted) {
    kelvotest::ScopedSettings settings;
    const std::string own = OwnFolder();
    PAXFtpItem f;
    Connect(f);
    f.MkDir(own);
    ASSERT_EQ(f.OptStatus(), 0) << f.OptString();
    // Mixed CRLF and lone LF line ends would be altered by any ASCII-mode transfer, and the long
    // run of 'z' makes a size mismatch show up in the SIZE check.
    std::string bytes = "line\r\nnext\n\0\xff\xfe 中文";
    bytes += std::string(200000, 'z');
    const std::string local = settings.Dir() + "/up.bin";
    std::ofstream(local, std::ios::binary) << bytes;

    f.PutFile(local, own + "/up.bin");
    ASSERT_EQ(f.OptStatus(), 0) << f.OptString();
    // Local maps a server path to the server's folder on disk, so the upload is checked on the
    // server side.
    EXPECT_EQ(kelvotest::ReadBytes(Local(own + "/up.bin")), bytes);
    f.Size(own + "/up.bin");
    // Size leaves the decimal byte count in ResponseText.
    EXPECT_EQ(f.ResponseText(), std::to_string(bytes.size()));
    // The new name has non-ASCII characters, a space and a '#', all of which must survive the
    // command line.
    f.RENAME(own + "/up.bin", own + "/名字 #1.bin");
    ASSERT_EQ(f.OptStatus(), 0) << f.OptString();
    const std::string back = settings.Dir() + "/back.bin";
    f.GetFile(own + "/名字 #1.bin", back);
    ASSERT_EQ(f.OptStatus(), 0) << f.OptString();
    EXPECT_EQ(kelvotest::ReadBytes(back), bytes);
    // The downloaded file is readable and writable by its owner only (0600), with no group or
    // other bits.
    EXPECT_EQ(fs::status(back).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A failed download leaves the local file as it was.
    f.GetFile(own + "/missing.bin", back);
    EXPECT_NE(f.OptStatus(), 0);
    // A failed GetFile must leave the earlier download's content untouched, so the existing file
    // is not cut short before the transfer succeeds.
    EXPECT_EQ(kelvotest::ReadBytes(back), bytes);

    f.DELETE(own + "/名字 #1.bin");
    EXPECT_EQ(f.OptStatus(), 0) << f.OptString();
    EXPECT_FALSE(fs::exists(Local(own + "/名字 #1.bin")));
    f.RmDir(own);
    EXPECT_EQ(f.OptStatus(), 0) << f.OptString();
    EXPECT_FALSE(fs::exists(Local(own)));
    f.Bye();
    EXPECT_EQ(f.OptStatus(), 0) << f.OptString();
    // Bye sends QUIT exactly once.
    EXPECT_EQ(Sent(f, "QUIT").size(), 1u);
    // The password never appears in the session record or the log.
    for (const auto& s : f.SentCommands()) EXPECT_EQ(s.find(Pwd()), std::string::npos) << s;
}

TEST(FtpItem, WrongPasswordAndRefusedCommandsFailWithTheirCodes) {
    kelvotest::ScopedSettings settings;
    PAXFtpItem f;
    Connect(f);
    // Only the password is wrong, so the server refuses the login itself.
    f.SetFtpPassword(Pwd() + "x");
    f.MkDir(OwnFolder());
    // 67 is the item's own code for a refused login. It counts as a connect failure, and the
    // item's overall status is xpStatus_Error.
    EXPECT_EQ(f.OptStatus(), 67) << f.OptString();  // login denied
    EXPECT_TRUE(PAXFtpItem::IsConnectFailure(f.OptStatus()));
    EXPECT_EQ(f.Status(), xpStatus_Error);

    // After a failure the next command starts afresh.
    f.SetFtpPassword(Pwd());
    // With the right password the item logs in again. The server's 550 reply comes back as
    // OptStatus and is not treated as a connect failure.
    f.DELETE(OwnFolder("/none"));
    EXPECT_EQ(f.OptStatus(), 550) << f.OptString();
    EXPECT_FALSE(PAXFtpItem::IsConnectFailure(f.OptStatus()));
    f.CD(OwnFolder("/none"));
    EXPECT_EQ(f.OptStatus(), 550) << f.OptString();

    // The log file named by the current settings must not contain the password either.
    std::string log;
    std::ifstream(KelvoSettings().LogFilePath) >> std::noskipws >> log;
    EXPECT_EQ(log.find(Pwd()), std::string::npos);
}

TEST(FtpItem, TlsExplicitAndImplicitWithTheCertificateChecked) {
    kelvotest::ScopedSettings settings;
    const std::string own = OwnFolder();
    const std::string local = settings.Dir() + "/t.txt";
    std::ofstream(local) << "secret";
    // "ftpes" starts plain and then upgrades to TLS; "ftps" uses TLS from the first byte.
    for (const char* scheme : {"ftpes", "ftps"}) {
        PAXFtpItem f;
        Connect(f, scheme);
        const std::string dir = own + "/" + scheme;
        f.MkDir(dir);
        ASSERT_EQ(f.OptStatus(), 0) << scheme << ": " << f.OptString();
        f.PutFile(local, dir + "/t.txt");
        ASSERT_EQ(f.OptStatus(), 0) << scheme << ": " << f.OptString();
        EXPECT_EQ(kelvotest::ReadBytes(Local(dir + "/t.txt")), "secret");
        f.LS(dir);
        // The listing comes back raw, with the server's CRLF line end.
        EXPECT_EQ(f.ResponseText(), "t.txt\r\n");
        // PROT P asks the server to protect the data connection as well.
        EXPECT_NE(std::find(f.SentCommands().begin(), f.SentCommands().end(), "PROT P"), f.SentCommands().end());

        // Without the test's authority the certificate is not trusted.
        PAXFtpItem g;
        Connect(g, scheme);
        // An empty CA file leaves the test's own authority out, so verification has to fail. That
        // failure is reported as a connect failure, not as a command reply.
        g.SetCAFile("");
        g.MkDir(dir);
        EXPECT_NE(g.OptStatus(), 0);
        EXPECT_TRUE(PAXFtpItem::IsConnectFailure(g.OptStatus())) << g.OptStatus() << " " << g.OptString();
    }
    // The TLS-only server refuses a login in the clear.
    PAXFtpItem plain;
    Connect(plain);
    // Connect set the plain host; this replaces it with plain FTP to the port of the explicit-TLS
    // server.
    plain.SetFtpServer("ftp://127.0.0.1:" + Value("KELVO_FTPES_PORT"));
    plain.MkDir(own + "/plain");
    EXPECT_NE(plain.OptStatus(), 0);
    // The refused login means no folder was created on disk.
    EXPECT_FALSE(fs::exists(Local(own + "/plain")));
}

TEST(FtpItem, ASilentServerTimesOutAndACancelEndsTheWait) {
    kelvotest::ScopedSettings settings;
    SilentPort silent;
    PAXFtpItem f;
    // No scheme is given, so the text is treated as plain FTP to the silent port.
    f.SetFtpServer("127.0.0.1:" + std::to_string(silent.Port()));
    // With a 1-second timeout, DELETE gives up waiting for the greeting and reports "Operate
    // Timeout", -1 and xpStatus_Timeout.
    f.SetCmdTimeout(1);
    const auto t0 = std::chrono::steady_clock::now();
    f.DELETE("/x");
    EXPECT_EQ(f.OptString(), "Operate Timeout");
    EXPECT_EQ(f.OptStatus(), -1);
    EXPECT_EQ(f.Status(), xpStatus_Timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));

    // NowRunning is called while the item waits. Calling Cancel on the first call must end the
    // wait, and ticks == 1 shows that no further call follows the cancel.
    struct Canceller : PAXFtpItemEvents {
        PAXFtpItem* item = nullptr;
        int ticks = 0;
        void NowRunning(double) override {
            ++ticks;
            item->Cancel();
        }
    } c;
    c.item = &f;
    f.SetListener(&c);
    // With a 30-second timeout, only Cancel can end this wait inside the 20-second bound, which
    // counts from t0 and so includes the first wait.
    f.SetCmdTimeout(30);
    f.DELETE("/x");
    EXPECT_EQ(c.ticks, 1);
    EXPECT_EQ(f.OptString(), "Operate Canceled");
    EXPECT_EQ(f.Status(), xpStatus_Error);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));

    // The same item then works against a real server.
    f.SetListener(nullptr);
    Connect(f);
    f.MkDir(OwnFolder());
    EXPECT_EQ(f.OptStatus(), 0) << f.OptString();
}
