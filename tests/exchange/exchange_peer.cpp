// One end of the exchange in its own process, for the multi-process tests.
//   exchange_peer server <dir> <seconds> <log>
//       answers "ack:" + request; "fwd:<text>" also goes down to every
//       other client; logs "UP <request>" per request. Ends after <seconds>
//       or when <dir>/stop appears. KX_TXTIMEOUT sets TxTimeout.
//   exchange_peer client <workfile> <name> <count> <fwdEvery> <log>
//       sends <count> requests "<name>-<i>" (every <fwdEvery>-th as
//       "fwd:<name>-<i>"), checks each answer, logs "DN <name> <text>" per
//       down request, keeps listening until <dir>/stop appears.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "FileTx.h"
#include "exchange_fixture.h"
#include "paxErr.h"
#include "paxEventLoop.h"

namespace {

bool StopRequested(const std::string& dir) { return std::filesystem::exists(dir + "/stop"); }

class ServerPeer : public FileTxSrvEvents {
public:
    explicit ServerPeer(std::string log) : log_(std::move(log)) {}
    void UpTxReq(const std::string& ID, std::string& Req, std::string& Res, std::string&) override {
        pax::AppendLog(log_, "UP " + Req + "\n");
        if (Req.rfind("fwd:", 0) == 0) srv->SendDownTx(Req.substr(4), "", "<" + ID + ">");
        Res = "ack:" + Req;
    }
    void DownTxRes(const std::string&, std::string&, std::string&) override {}
    FileTxSrv* srv = nullptr;

private:
    std::string log_;
};

class ClientPeer : public FileTxCliEvents {
public:
    ClientPeer(std::string name, std::string log) : name_(std::move(name)), log_(std::move(log)) {}
    void DownTxReq(std::string& Req, std::string& Res, std::string&) override {
        pax::AppendLog(log_, "DN " + name_ + " " + Req + "\n");
        Res = "ok";
    }
    void UpTxRes(std::string&, std::string&) override {}

private:
    std::string name_, log_;
};

int RunServer(const std::string& dir, double seconds, const std::string& log) {
    exchange_test::Paths p(dir);
    FileTxSrv srv;
    ServerPeer peer(log);
    peer.srv = &srv;
    srv.SetEvents(&peer);
    srv.Pacing = exchange_test::Quick();
    srv.SetRefreshTime(1);
    if (const char* t = std::getenv("KX_TXTIMEOUT")) srv.SetTxTimeout(std::atof(t));
    srv.Start(p.work, p.req, p.work1, p.req1, -1, 0.01);
    if (srv.OptStatus() != 0) {
        std::cerr << "start: " << srv.OptString() << "\n";
        return 2;
    }
    pax::AppendLog(log, "STARTED\n");
    auto end = pax::SteadyNow() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    while (pax::SteadyNow() < end && !StopRequested(dir)) pax::Delay(20);
    srv.Shutdown();
    return 0;
}

int RunClient(const std::string& work, const std::string& name, int count, int fwdEvery, const std::string& log) {
    std::string dir = std::filesystem::path(work).parent_path().string();
    FileTxCli cli;
    ClientPeer peer(name, log);
    cli.SetEvents(&peer);
    cli.Pacing = exchange_test::Quick();
    cli.SetDetTime(0.01);
    // Long, so that a close that waited it out after the server ended
    // would show in the test's exit times.
    cli.SetConnTimeout(30);
    cli.Connect(work);
    if (cli.OptStatus() != 0) {
        std::cerr << name << " connect: " << cli.OptString() << "\n";
        return 2;
    }
    int bad = 0;
    for (int i = 0; i < count; ++i) {
        std::string req = name + "-" + std::to_string(i);
        if (fwdEvery > 0 && i % fwdEvery == 0) req = "fwd:" + req;
        cli.SendUpTx(req, true);
        if (cli.OptStatus() != 0 || cli.UpTxResString() != "ack:" + req) {
            std::cerr << name << " " << req << ": " << cli.OptString() << " / " << cli.UpTxResString() << "\n";
            ++bad;
        }
    }
    pax::AppendLog(log, "DONE " + name + " " + std::to_string(bad) + "\n");
    while (!StopRequested(dir)) pax::Delay(20);
    cli.CloseConnect();
    return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "server" && argc == 5) return RunServer(argv[2], std::atof(argv[3]), argv[4]);
    if (mode == "client" && argc == 7) return RunClient(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
    std::cerr << "usage: exchange_peer server <dir> <seconds> <log> | client <workfile> <name> <count> <fwdEvery> <log>\n";
    return 64;
}
