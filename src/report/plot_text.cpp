#include "report/plot_text.h"

#include <optional>
#include <vector>

#include "base/fonts.h"

namespace report {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";     // U+2026

// The character that starts at `*at`, which moves past it; none for a
// stretch that is not UTF-8, which it moves past as a whole: the lead byte
// and the continuation bytes that could still follow it (the maximal
// subpart, so that a reader replaces each such stretch once).
std::optional<char32_t> next_char(std::string_view s, std::size_t* at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte((*at)++);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t c = 0;
  // The range of the byte after the lead, which rules out overlong forms,
  // surrogates and values past U+10FFFF; the later ones are 80 to BF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return std::nullopt;
  }
  for (int k = 0; k < more; ++k) {
    if (*at >= s.size() || byte(*at) < low || byte(*at) > high) return std::nullopt;
    c = c << 6 | (byte((*at)++) & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return c;
}

bool shown(char32_t c) {
  return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != 0xFFFE && c != 0xFFFF;
}

// The characters of well-formed `text`, each as its bytes.
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    next_char(text, &at);
    out.push_back(text.substr(start, at - start));
  }
  return out;
}

double glyph_units(std::string_view glyphs) {
  double units = 0;
  for (char ch : glyphs) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= base::fonts::kStrokeFirst && c <= base::fonts::kStrokeLast)
      units += base::fonts::kStrokeGlyphs[c - base::fonts::kStrokeFirst].advance;
  }
  return units;
}

}  // namespace

std::string plot_text(std::string_view bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t start = at;
    const std::optional<char32_t> c = next_char(bytes, &at);
    if (c && shown(*c))
      out += bytes.substr(start, at - start);
    else
      out += kReplacement;
  }
  return out;
}

std::string plot_glyphs(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<char32_t> c = next_char(text, &at);
    if (c && *c >= 0x20 && *c < 0x7F)
      out += static_cast<char>(*c);
    else if (c && *c == 0x2026)
      out += "...";
    else
      out += '?';
  }
  return out;
}

double plot_text_width(std::string_view text, double size) {
  return glyph_units(plot_glyphs(text)) * size / kPlotFontEm;
}

std::string plot_fit(std::string_view text, double size, double width) {
  if (plot_text_width(text, size) <= width) return std::string(text);
  const std::vector<std::string_view> chars = characters(text);
  std::vector<double> widths;
  for (std::string_view c : chars) widths.push_back(plot_text_width(c, size));
  // A head and a tail, each losing its inner character in turn, the head
  // first, until they fit with the ellipsis between them.
  std::size_t head = (chars.size() + 1) / 2, tail = chars.size() - head;
  double used = plot_text_width(kEllipsis, size);
  for (double w : widths) used += w;
  while (used > width && head + tail > 0) {
    if (head >= tail) {
      used -= widths[--head];
    } else {
      used -= widths[chars.size() - tail];
      --tail;
    }
  }
  std::string out;
  for (std::size_t i = 0; i < head; ++i) out += chars[i];
  out += kEllipsis;
  for (std::size_t i = chars.size() - tail; i < chars.size(); ++i) out += chars[i];
  return out;
}

}  // namespace report
