// Connections of the model to the private stack's gateway (the CTest
// fixture "kelvo_stack"), for the model's stack tests.
#pragma once

#include <map>
#include <memory>
#include <string>

class DBApp;
class DCItem;

namespace kelvo_it {

// A definition named name on the stack's gateway, URL, driver, account and
// handshake, with db as its database, added to app (not connected). extra
// replaces or adds fields of the definition ("RowsPerComm" 50,
// "IsUseRemDB" False, "ConnUrl" …).
std::shared_ptr<DCItem> AddStackConnection(DBApp& app, const std::string& name, const std::string& db,
                                           const std::map<std::string, std::string>& extra = {});
// The same, connected; the calling test fails when it does not connect.
std::shared_ptr<DCItem> OpenStackConnection(DBApp& app, const std::string& name, const std::string& db,
                                            const std::map<std::string, std::string>& extra = {});

}  // namespace kelvo_it
