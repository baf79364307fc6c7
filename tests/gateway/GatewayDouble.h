// A loopback stand-in for a gateway script: a small HTTP/1.1 server on
// 127.0.0.1 (ephemeral port) that records every request body exactly and
// answers from a handler. The replay handler answers from a table keyed by
// the decoded request (for statements: the statement, its database and its
// list statements) and fails on any request it does not know. Replies
// can also misbehave: never answer, close in the middle of the body, send
// a huge body, trickle it slowly, or end it by closing the connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvotest {

struct HttpRequest {
    std::string method;
    std::string target;
    std::string headers;  // raw header lines
    std::string body;     // exactly as received (GB18030 bytes on the wire)
    // Form fields in order, values percent-decoded (raw bytes).
    std::vector<std::pair<std::string, std::string>> form;
    // The decoded value of a form field, converted from GB18030; "" when absent.
    std::string Field(const std::string& name) const;
    bool Has(const std::string& name) const;
    std::string Header(const std::string& name) const;
};

struct HttpReply {
    enum class Mode {
        Normal,        // Content-Length and the whole body
        NeverAnswer,   // reads the request and sends nothing until stopped
        CloseMidBody,  // announces the whole length, sends half, closes
        CloseDelimited,  // no length: the body ends when the connection closes
        Huge,          // hugeBytes of noise with their Content-Length
        Trickle,       // the body in small pieces, one every trickleMs
    };
    int status = 200;
    std::string reason = "OK";
    std::string body;     // UTF-8 text, sent in GB18030 (unless rawBody)
    bool rawBody = false; // send body bytes as they are
    Mode mode = Mode::Normal;
    uint64_t hugeBytes = 0;
    int trickleMs = 50;
    std::vector<std::string> extraHeaders;  // "Name: value"

    static HttpReply Text(const std::string& body) {
        HttpReply r;
        r.body = body;
        return r;
    }
};

class GatewayDouble {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    GatewayDouble();
    ~GatewayDouble();
    GatewayDouble(const GatewayDouble&) = delete;
    GatewayDouble& operator=(const GatewayDouble&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path = "/kelvo.php") const;

    // A handler of our own (replaces the replay table).
    void SetHandler(Handler h);

    // Replay table: the answer to a request whose key (ReplayKey) is known.
    void Replay(const std::string& key, const std::string& answer);
    void Replay(const std::string& key, HttpReply reply);
    // "C", "P", "T", SchemaKey for schema rowsets, StatementKey for statements.
    static std::string ReplayKey(const HttpRequest& r);
    // The key of a statement request: everything that decides its answer.
    // The statement, the database it runs in and the list statements sent
    // with it (a statement recorded for one database has no answer in
    // another), and the slice asked for:
    // "<Opt>|<SQL>|DB=<db>|BeginRS=<n>|MoveRows=<n>" + "|SQL<i>=<list i>"...
    static std::string StatementKey(const std::string& SQL, const std::string& DB, int BeginRS = 1,
                                    int MoveRows = 0, const std::vector<std::string>& List = {},
                                    const std::string& Opt = "E");
    // The key of a schema rowset request, by the same rule: the schema, its
    // restrictions as sent ("Empty" for an empty one) and the database:
    // "S|<schema>|<rest0>|...|DB=<db>".
    static std::string SchemaKey(int Schema, const std::vector<std::string>& Restrictions, const std::string& DB);

    std::vector<HttpRequest> Requests() const;
    std::vector<std::string> Bodies() const;
    // Requests the replay table did not know.
    std::vector<std::string> Unknown() const;
    void ClearLog();

private:
    void AcceptLoop();
    void Serve(int fd);
    HttpReply Answer(const HttpRequest& r);
    bool WaitReadable(int fd, int timeoutMs);

    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptThread_;
    mutable std::mutex mu_;
    std::vector<std::thread> connThreads_;
    Handler handler_;
    std::map<std::string, HttpReply> replay_;
    std::vector<HttpRequest> log_;
    std::vector<std::string> unknown_;
};

// Percent-decodes a form value ("+" is a blank).
std::string FormDecode(const std::string& s);

// Builds a gateway answer: "OK" + head + fields + rows. Field names are
// escaped as the gateways escape them; each row lists the values of the
// fields in order; "<Null>" stands for NULL.
std::string GatewayAnswer(const std::vector<std::string>& fieldNames, const std::vector<std::vector<std::string>>& rows,
                          int eof, int recordsAffected = 0, int isNextRecordset = 0, bool withFields = true);

}  // namespace kelvotest
