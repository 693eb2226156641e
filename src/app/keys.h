// The keyboard commands: the toolkit's key hook.
#pragma once

namespace app {

void Keys();

}  // namespace app
