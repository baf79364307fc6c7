// What the library's libcurl items (HTTP and FTP) share: libcurl's one-time
// start-up, elapsed seconds as the items report them, one step of a transfer
// on its multi handle, and the synchronous wait.
#pragma once

#include <chrono>
#include <cmath>
#include <curl/curl.h>
#include <memory>
#include <mutex>

#include "PAXHttpItem.h"  // xpStatus
#include "paxEventLoop.h"

namespace kelvo::curlshared {

inline void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Seconds since from, four decimals.
inline double Seconds4(pax::SteadyTime from) {
    double s = std::chrono::duration<double>(pax::SteadyNow() - from).count();
    return std::round(s * 10000.0) / 10000.0;
}

// Runs what is ready on multi and notes when its one transfer has ended.
// Returns the number of handles still running.
inline int Perform(CURLM* multi, bool& done, CURLcode& result) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
        if (m->msg == CURLMSG_DONE) {
            done = true;
            result = m->data.result;
        }
    }
    return running;
}

// The synchronous wait of an item: drives its transfer and lets events run
// until the item's status leaves xpStatus_Runing or its time runs out. When
// a handler releases the item it returns at once, touching nothing.
// unfinished decides about a transfer that left the multi handle without
// libcurl saying it was done.
struct Waiter {
    template <class Item, class Unfinished>
    static void Run(Item& it, Unfinished unfinished) {
        std::weak_ptr<int> alive = it.alive_;
        it.inWait_ = true;
        for (;;) {
            if (it.t_) it.useTime_ = Seconds4(it.t_->start);
            if (it.useTime_ > it.cmdTimeout_) {
                it.DropTransfer();
                it.status_ = xpStatus_Timeout;
                it.SetOpt(it.OptStatus() == 0 ? -1 : it.OptStatus(), "Operate Timeout");
                break;
            }
            if (!it.Drive()) return;  // the item was released by a handler
            pax::DoEvents();
            if (alive.expired()) return;
            if (it.status_ == xpStatus_RunOK) {
                it.status_ = xpStatus_Free;
                break;
            }
            if (it.status_ == xpStatus_Error) {
                it.SetOpt(it.OptStatus() == 0 ? -1 : it.OptStatus(),
                          it.OptString() == "OK" ? "Operate Error" : it.OptString());
                break;
            }
            if (it.status_ != xpStatus_Runing) break;
            if (!it.t_ || !it.t_->added) {
                unfinished();
                break;
            }
            // Sleeps until the socket has work, at most 10 ms.
            curl_multi_poll(it.t_->multi, nullptr, 0, 10, nullptr);
        }
        it.inWait_ = false;
    }
};

}  // namespace kelvo::curlshared
