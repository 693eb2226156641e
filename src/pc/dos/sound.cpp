/*
 * Forwards speaker tones to the line out of the current machine's audio.
 */
#include "pc/dos/sound.h"

#include "pc/machine/machine.h"

namespace pc {

void sound(unsigned frequency) {
  current().audio().line_out().sound(frequency);
}
void nosound() {
  current().audio().line_out().nosound();
}

}  // namespace pc
