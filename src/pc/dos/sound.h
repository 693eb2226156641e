// The run-time library's PC speaker calls, mixed into the line out.
#pragma once

namespace pc {

void sound(unsigned frequency);
void nosound();

}  // namespace pc
