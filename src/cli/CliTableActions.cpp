#include "CliModel.h"

namespace kelvocli {

int RunDescribeAction(ModelCliContext& ctx) { return ctx.Fail("kelvo-cli: this action is not available yet"); }

}  // namespace kelvocli
