// The texts of a plot: names that come from outside (a file's name, a
// label) made into text any reader takes, measured in the stroked font and
// shortened to fit.
#pragma once

#include <string>
#include <string_view>

namespace report {

// `bytes` as well-formed UTF-8 without control characters: valid UTF-8
// stays as it is; each stretch that is not UTF-8 (a Latin-1 name, a byte
// cut off) and each control character (C0, DEL, C1) or noncharacter
// U+FFFE, U+FFFF becomes U+FFFD, so that a name in another encoding still
// shows where it was odd, and an SVG or PNG text that holds it stays valid.
std::string plot_text(std::string_view bytes);

// The characters of the stroked font that draw `text` (UTF-8): printable
// ASCII as it is, the ellipsis U+2026 as three dots, any other character as
// '?'.
std::string plot_glyphs(std::string_view text);

// The stroked font's design units an em of its texts holds.
inline constexpr double kPlotFontEm = 32;

// The width of `text` (UTF-8) in the stroked font at `size`.
double plot_text_width(std::string_view text, double size);

// `text` (UTF-8) as it is when it fits `width` at `size`, else with
// characters taken out of its middle for an ellipsis (U+2026): a file's
// name keeps its start and its extension.
std::string plot_fit(std::string_view text, double size, double width);

}  // namespace report
