#include "CliModel.h"

namespace kelvocli {

int RunCatalogueAction(ModelCliContext& ctx) { return ctx.Fail("kelvo-cli: this action is not available yet"); }

}  // namespace kelvocli
