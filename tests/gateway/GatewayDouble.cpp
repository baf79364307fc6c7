#include "GatewayDouble.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "paxCodePage.h"
#include "paxText.h"

namespace kelvotest {
namespace {

bool SendAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool SendAll(int fd, const std::string& s) { return SendAll(fd, s.data(), s.size()); }

int HexVal(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string FormDecode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() && HexVal(s[i + 1]) >= 0 && HexVal(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexVal(s[i + 1]) * 16 + HexVal(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::string HttpRequest::Field(const std::string& name) const {
    for (const auto& f : form)
        if (f.first == name) return pax::Gb18030ToUtf8(f.second);
    return {};
}

bool HttpRequest::Has(const std::string& name) const {
    for (const auto& f : form)
        if (f.first == name) return true;
    return false;
}

std::string HttpRequest::Header(const std::string& name) const {
    std::string key = "\r\n" + name + ":";
    std::string h = "\r\n" + headers;
    for (std::size_t p = 0; (p = h.find("\r\n", p)) != std::string::npos; p += 2) {
        if (strncasecmp(h.c_str() + p, key.c_str(), key.size()) == 0) {
            std::size_t v = p + key.size();
            std::size_t e = h.find("\r\n", v);
            std::string val = h.substr(v, e == std::string::npos ? std::string::npos : e - v);
            while (!val.empty() && val.front() == ' ') val.erase(0, 1);
            return val;
        }
    }
    return {};
}

GatewayDouble::GatewayDouble() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 16) != 0)
        throw std::runtime_error("bind/listen");
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

GatewayDouble::~GatewayDouble() {
    stop_ = true;
    char c = 1;
    (void)!::write(wakePipe_[1], &c, 1);
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> g(mu_);
        threads.swap(connThreads_);
    }
    for (auto& t : threads)
        if (t.joinable()) t.join();
    ::close(listenFd_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

std::string GatewayDouble::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void GatewayDouble::SetHandler(Handler h) {
    std::lock_guard<std::mutex> g(mu_);
    handler_ = std::move(h);
}

void GatewayDouble::Replay(const std::string& key, const std::string& answer) { Replay(key, HttpReply::Text(answer)); }

void GatewayDouble::Replay(const std::string& key, HttpReply reply) {
    std::lock_guard<std::mutex> g(mu_);
    replay_[key] = std::move(reply);
}

std::string GatewayDouble::StatementKey(const std::string& SQL, const std::string& DB, int BeginRS, int MoveRows,
                                        const std::vector<std::string>& List, const std::string& Opt) {
    std::string k = Opt + "|" + SQL + "|DB=" + DB + "|BeginRS=" + std::to_string(BeginRS) +
                    "|MoveRows=" + std::to_string(MoveRows);
    for (std::size_t i = 0; i < List.size(); ++i) k += "|SQL" + std::to_string(i + 1) + "=" + List[i];
    return k;
}

std::string GatewayDouble::SchemaKey(int Schema, const std::vector<std::string>& Restrictions,
                                     const std::string& DB) {
    std::string k = "S|" + std::to_string(Schema);
    for (const std::string& r : Restrictions) k += "|" + r;
    return k + "|DB=" + DB;
}

std::string GatewayDouble::ReplayKey(const HttpRequest& r) {
    std::string opt = r.Field("Opt");
    if (opt == "E" || opt == "I" || opt == "V") {
        // The key is built from the request's own texts, so that a number
        // the client sent oddly does not meet a recorded one by accident.
        std::string k = opt + "|" + r.Field("SQL") + "|DB=" + r.Field("DB") + "|BeginRS=" + r.Field("BeginRS") +
                        "|MoveRows=" + r.Field("MoveRows");
        for (int i = 1; r.Has("SQL" + std::to_string(i)); ++i)
            k += "|SQL" + std::to_string(i) + "=" + r.Field("SQL" + std::to_string(i));
        return k;
    }
    if (opt == "S") {
        std::string k = "S|" + r.Field("Schema");
        for (int i = 0; r.Has("Rest" + std::to_string(i)); ++i) k += "|" + r.Field("Rest" + std::to_string(i));
        return k + "|DB=" + r.Field("DB");
    }
    return opt;
}

std::vector<HttpRequest> GatewayDouble::Requests() const {
    std::lock_guard<std::mutex> g(mu_);
    return log_;
}

std::vector<std::string> GatewayDouble::Bodies() const {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<std::string> out;
    for (const auto& r : log_) out.push_back(r.body);
    return out;
}

std::vector<std::string> GatewayDouble::Unknown() const {
    std::lock_guard<std::mutex> g(mu_);
    return unknown_;
}

void GatewayDouble::ClearLog() {
    std::lock_guard<std::mutex> g(mu_);
    log_.clear();
    unknown_.clear();
}

bool GatewayDouble::WaitReadable(int fd, int timeoutMs) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    int n = ::poll(p, 2, timeoutMs);
    if (n <= 0) return false;
    if (p[1].revents) return false;  // stopping
    return (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void GatewayDouble::AcceptLoop() {
    while (!stop_) {
        if (!WaitReadable(listenFd_, -1)) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> g(mu_);
        connThreads_.emplace_back([this, fd] {
            Serve(fd);
            ::close(fd);
        });
    }
}

HttpReply GatewayDouble::Answer(const HttpRequest& r) {
    Handler h;
    {
        std::lock_guard<std::mutex> g(mu_);
        log_.push_back(r);
        h = handler_;
        if (!h) {
            std::string key = ReplayKey(r);
            auto it = replay_.find(key);
            if (it != replay_.end()) return it->second;
            unknown_.push_back(key);
            HttpReply rep;
            rep.status = 500;
            rep.reason = "Unknown Request";
            rep.body = "unknown request: " + key;
            return rep;
        }
    }
    return h(r);
}

void GatewayDouble::Serve(int fd) {
    std::string buf;
    char tmp[65536];
    while (!stop_) {
        // Request head.
        std::size_t headEnd;
        while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
            if (!WaitReadable(fd, -1)) return;
            ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
            if (n <= 0) return;
            buf.append(tmp, static_cast<std::size_t>(n));
        }
        HttpRequest r;
        std::string head = buf.substr(0, headEnd);
        std::size_t lineEnd = head.find("\r\n");
        std::string line = head.substr(0, lineEnd);
        r.headers = lineEnd == std::string::npos ? std::string() : head.substr(lineEnd + 2);
        std::size_t s1 = line.find(' ');
        std::size_t s2 = line.find(' ', s1 + 1);
        r.method = line.substr(0, s1);
        r.target = line.substr(s1 + 1, s2 - s1 - 1);
        std::size_t clen = 0;
        std::string cl = r.Header("Content-Length");
        if (!cl.empty()) clen = std::stoul(cl);
        buf.erase(0, headEnd + 4);
        while (buf.size() < clen) {
            if (!WaitReadable(fd, -1)) return;
            ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
            if (n <= 0) return;
            buf.append(tmp, static_cast<std::size_t>(n));
        }
        r.body = buf.substr(0, clen);
        buf.erase(0, clen);
        for (std::size_t p = 0; p <= r.body.size() && !r.body.empty();) {
            std::size_t e = r.body.find('&', p);
            std::string part = r.body.substr(p, e == std::string::npos ? std::string::npos : e - p);
            std::size_t eq = part.find('=');
            r.form.emplace_back(FormDecode(part.substr(0, eq)),
                                eq == std::string::npos ? std::string() : FormDecode(part.substr(eq + 1)));
            if (e == std::string::npos) break;
            p = e + 1;
        }

        HttpReply rep = Answer(r);
        std::string body = rep.rawBody ? rep.body : pax::Utf8ToGb18030(rep.body);
        std::string h = "HTTP/1.1 " + std::to_string(rep.status) + " " + rep.reason + "\r\n";
        h += "Content-Type: text/html\r\n";
        for (const auto& x : rep.extraHeaders) h += x + "\r\n";
        using M = HttpReply::Mode;
        switch (rep.mode) {
        case M::NeverAnswer:
            // Hold the connection until the client leaves or the test ends.
            while (WaitReadable(fd, -1)) {
                ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
                if (n <= 0) return;
            }
            return;
        case M::CloseMidBody:
            h += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
            SendAll(fd, h);
            SendAll(fd, body.data(), body.size() / 2);
            return;
        case M::CloseDelimited:
            h += "Connection: close\r\n\r\n";
            SendAll(fd, h);
            SendAll(fd, body);
            return;
        case M::Huge: {
            h += "Content-Length: " + std::to_string(rep.hugeBytes) + "\r\n\r\n";
            if (!SendAll(fd, h)) return;
            std::string noise(1 << 20, '\0');
            for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 131 + 7) & 0xFF);
            for (uint64_t left = rep.hugeBytes; left > 0 && !stop_;) {
                std::size_t n = left < noise.size() ? static_cast<std::size_t>(left) : noise.size();
                if (!SendAll(fd, noise.data(), n)) return;
                left -= n;
            }
            break;
        }
        case M::Trickle: {
            h += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
            if (!SendAll(fd, h)) return;
            for (std::size_t p = 0; p < body.size() && !stop_; p += 16) {
                if (!SendAll(fd, body.data() + p, std::min<std::size_t>(16, body.size() - p))) return;
                pollfd w{wakePipe_[0], POLLIN, 0};
                if (::poll(&w, 1, rep.trickleMs) > 0) return;
            }
            break;
        }
        case M::Normal:
            h += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
            if (!SendAll(fd, h) || !SendAll(fd, r.method == "HEAD" ? std::string() : body)) return;
            break;
        }
    }
}

std::string GatewayAnswer(const std::vector<std::string>& fieldNames, const std::vector<std::vector<std::string>>& rows,
                          int eof, int recordsAffected, int isNextRecordset, bool withFields) {
    std::string a = "OK<Head><RecordsAffected>" + std::to_string(recordsAffected) + "</RecordsAffected><EOF>" +
                    std::to_string(eof) + "</EOF><IsNextRecordset>" + std::to_string(isNextRecordset) +
                    "</IsNextRecordset></Head>";
    if (withFields && !fieldNames.empty()) {
        a += "<Fields>";
        for (const auto& n : fieldNames)
            a += "<Field Name=\"" + pax::XmlEscapeAttr(n) + "\" Type=\"200\" DefinedSize=\"50\">";
        a += "</Fields>";
    }
    for (const auto& row : rows) {
        a += "<RowValue>";
        for (std::size_t i = 0; i < row.size(); ++i) {
            std::string t = "~" + std::to_string(i) + "_";
            a += "<" + t + ">" + row[i] + "</" + t + ">";
        }
        a += "</RowValue>";
    }
    return a;
}

}  // namespace kelvotest
