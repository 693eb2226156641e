// What a left-button press does to a control of the active frame.
#pragma once

#include "toolkit/wintk.h"

namespace toolkit {

void press_setting(Xv_opaque s);       // toggles or selects the item under the pointer
void edit_text_field(Xv_opaque t);     // edits and checks the value
void scroll_tty(Xv_opaque pane);       // scrolls when the press is on the scroll bar
void tty_page_redraw(Xv_opaque pane);  // shows the page from tstart again

}  // namespace toolkit
