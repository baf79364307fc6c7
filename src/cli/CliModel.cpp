#include "CliModel.h"

#include "DBApp.h"
#include "DCItem.h"
#include "KelvoRecords.h"

namespace kelvocli {

std::shared_ptr<DBItem> FindDatabase(ModelCliContext& ctx, const std::string& db, int& exitCode) {
    // The driver templates tell which database the connection names.
    if (!ctx.app.ConnItems()) ctx.app.LoadConnItems();
    ctx.conn.GetDatabases(false, false, false);
    if (ctx.conn.OptStatus() != 0) {
        exitCode = ctx.Fail(ctx.conn.OptString());
        return nullptr;
    }
    std::shared_ptr<DBItem> item = ctx.conn.KelvoItems()->TryItem(db);
    if (!item) exitCode = ctx.Fail("kelvo-cli: no database named " + db + " on " + ctx.conn.DBConnName);
    return item;
}

}  // namespace kelvocli
