// The transaction codes that the browser windows and the coordinator speak:
// every code with its request and response title forms, their fields, types,
// remarks and defaults, and which handler acts on it. Every process builds
// its table from this one definition, so all of them write byte-identical
// messages, and both ends dispatch through it.
//
// A new code is one row in KelvoTxTable.cpp (fields, handler, whether the
// coordinator passes it on) and one method of KelvoTxHandlers; a side that
// acts on it differently from the default overrides that method.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TxItem.h"

class DBApp;

// Adds every transaction code, in the fixed order, to table. A code already
// present raises the collection's duplicate-key error.
void BuildKelvoTxItems(TxItems& table);

// The process-wide table, built on first use and kept for the process's life.
TxItems& KelvoTxItems();

// The connection-definition fields in their fixed order (the elements of a
// connection in the connection file and the properties of a connection).
const std::vector<std::string>& KelvoConnDefFieldNames();

// ---- handling ----

// One transaction being handled: its code, the code's request title as
// filled from the message, the code's response title (the answer), and the
// exchange identifier of the window that sent it (in the coordinator; empty
// in a window).
struct KelvoTxCall {
    std::string Code;
    std::shared_ptr<SubStr> Request;
    std::shared_ptr<SubStr> Response;
    std::string From;

    // A request field ("" when the request lacks it).
    std::string Field(std::string_view Name) const;
    // The answer's ResCode (an OptStatus in decimal) and ResString.
    void Result(int32_t Status, const std::string& Text);
    // Another field of the answer.
    void SetAnswer(std::string_view Name, const std::string& Value);
};

// What one side (a window's link, the coordinator) does with each code: one
// method per code, named after it. A side that does not act on a code keeps
// the default: the changes of shared state are applied to the side's
// application object (every process holds a copy), every other code is
// left alone and its answer carries the response fields as they were.
class KelvoTxHandlers {
public:
    virtual ~KelvoTxHandlers() = default;

    // The application object the changes of shared state apply to.
    virtual DBApp& TxApp() = 0;
    // A message of the side's dictionary (set "Main").
    virtual std::string TxText(const char* Key, const char* Default);

    // ---- requests ----
    virtual void DownKelvoSrv(KelvoTxCall&) {}
    virtual void CloseKelvo(KelvoTxCall&) {}
    virtual void NewCloseWindow(KelvoTxCall&) {}
    virtual void AddNewGroup(KelvoTxCall& call);
    virtual void KelvoGroupRename(KelvoTxCall& call);
    virtual void DelGroup(KelvoTxCall& call);
    virtual void SaveLastStatus(KelvoTxCall&) {}
    virtual void AddNewUsedUrl(KelvoTxCall& call);
    virtual void AddNewWebDCItem(KelvoTxCall& call);
    virtual void UpdateWebDCItem(KelvoTxCall& call);
    virtual void DelWebDCItem(KelvoTxCall& call);
    virtual void KelvoConnRename(KelvoTxCall& call);
    virtual void ConnKelvo(KelvoTxCall&) {}
    virtual void DisConnKelvo(KelvoTxCall&) {}
    virtual void AddNewSQLFile(KelvoTxCall& call);
    virtual void SetCmdTextFont(KelvoTxCall&) {}

    // ---- answers the side waits for ----
    virtual void DownKelvoSrvAnswered(KelvoTxCall&) {}
    virtual void CloseKelvoAnswered(KelvoTxCall&) {}
};

using KelvoTxHandler = void (KelvoTxHandlers::*)(KelvoTxCall&);

// What the table says about a code besides its fields.
struct KelvoTxRoute {
    KelvoTxHandler Request;   // acts on a request of the code
    KelvoTxHandler Answered;  // acts on an answer of the code (null: nothing to do)
    // The coordinator passes every request it receives on to every other
    // window, except those whose state belongs to the sender alone.
    bool ForwardToWindows;
    // A change of what the coordinator keeps (the connection file, the
    // shared user settings): a request that a coordinator which died left
    // untaken is applied by the next one. Nothing that concerns the windows
    // of the dead one's time (their list, their connections, its end).
    bool TakenOverFromDeadCoordinator;
};

// The route of a code; null when the table does not hold it.
const KelvoTxRoute* KelvoTxRouteOf(std::string_view Code);

enum class KelvoTxOutcome {
    Handled,
    UnknownCode,  // the table does not hold the message's code
    NotFilled,    // the request did not fill the code's form (Why: the form's text)
};

// Runs the side's handler of call.Code on call's forms. False when the table
// does not hold the code.
bool DispatchKelvoTx(KelvoTxHandlers& Side, KelvoTxCall& call);

// Handles a request text on one side: the code is read from the text, the
// code's request title is filled from it, and the side's handler runs with
// call (whose From the caller sets). The answer is then in call.Response.
KelvoTxOutcome HandleKelvoTxRequest(KelvoTxHandlers& Side, const std::string& ReqString, KelvoTxCall& call,
                                    std::string& Why);
// The same for an answer: the code's response title is filled from the text
// and the side's answer handler runs.
KelvoTxOutcome HandleKelvoTxAnswer(KelvoTxHandlers& Side, const std::string& ResString, KelvoTxCall& call);
