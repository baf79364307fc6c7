#include "CliModel.h"

namespace kelvocli {

int RunGenSqlAction(ModelCliContext& ctx) { return ctx.Fail("kelvo-cli: this action is not available yet"); }

}  // namespace kelvocli
