// What the library's libcurl items (HTTP and FTP) share: libcurl's one-time
// start-up, and elapsed seconds as the items report them.
#pragma once

#include <chrono>
#include <cmath>
#include <curl/curl.h>
#include <mutex>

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

}  // namespace kelvo::curlshared
