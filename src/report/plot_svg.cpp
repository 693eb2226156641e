/*
 * Writes a laid-out scene as one SVG document built up in a string. The background, the lines and
 * the texts follow in that order, because SVG paints later elements over earlier ones. Numbers,
 * colours and text each pass through a small formatter first, which keeps the output short and the
 * markup well formed.
 */
#include "report/plot_svg.h"

#include <cstdio>
#include <cstring>

namespace report {

namespace {

// Two decimals, without the zeros a reader does not need.
std::string num(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  // Zeros are stripped only as far as the point: 100.00 becomes "100." and then "100", 12.50
  // becomes "12.5". A value such as -0.001 prints as -0.00 and would end as "-0", hence the last
  // test.
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string colour(PlotColour c) {
  // Room for the hash, six hex digits and the closing zero: {255, 128, 0} gives "#ff8000".
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// Text as XML takes it whatever it holds: well-formed UTF-8 without
// control characters, the markup's own characters as entities.
std::string escaped(const std::string& s) {
  std::string out;
  // Going byte by byte is enough, since the bytes of a multi-byte UTF-8 character never equal an
  // ASCII one.
  for (char c : plot_text(s)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void put_line(std::string& out, const PlotLine& l) {
  out += "<path class=\"" + l.kind + "\"";
  if (l.sweep > 0) out += " data-sweep=\"" + std::to_string(l.sweep) + "\"";
  if (l.hz > 0) out += " data-hz=\"" + num(l.hz) + "\"";
  // Chosen by kind and not by value, because 0 dB and negative levels are real grid lines.
  if (l.kind == "grid db") out += " data-db=\"" + num(l.db) + "\"";
  out += " fill=\"none\" stroke=\"" + colour(l.colour) + "\" stroke-width=\"" + num(l.width) + "\"";
  // Traces join and end round, as the PNG draws them; grid lines end square.
  if (l.kind.starts_with("grid") || l.kind == "frame")
    out += " stroke-linecap=\"butt\"";
  else
    out += " stroke-linecap=\"round\" stroke-linejoin=\"round\"";
  if (l.dash > 0) out += " stroke-dasharray=\"" + num(l.dash) + " " + num(l.dash) + "\"";
  out += " d=\"";
  for (const auto& run : l.runs) {
    // Each run opens with its own move, so the gap between two runs stays open.
    for (std::size_t i = 0; i < run.size(); ++i) {
      out += i == 0 ? "M" : "L";
      out += num(run[i].x) + " " + num(run[i].y);
    }
    // A dot: a line of no length shows by its round ends.
    if (run.size() == 1) out += "h0";
  }
  out += "\"/>\n";
}

void put_text(std::string& out, const PlotText& t) {
  // In the order of PlotAnchor, whose value is the index.
  static const char* const kAnchors[] = {"start", "middle", "end"};
  out += "<text class=\"" + t.kind + "\" x=\"" + num(t.at.x) + "\" y=\"" + num(t.at.y) +
         "\" font-size=\"" + num(t.size) + "\" fill=\"" + colour(t.colour) + "\"";
  const auto anchor = static_cast<int>(t.anchor);
  // "start" is SVG's default and is left out.
  if (anchor != 0) out += std::string(" text-anchor=\"") + kAnchors[anchor] + "\"";
  // Turning about the text's own baseline point keeps that point in place, whatever the anchor.
  if (t.upright) out += " transform=\"rotate(-90 " + num(t.at.x) + " " + num(t.at.y) + ")\"";
  out += ">" + escaped(t.text) + "</text>\n";
}

}  // namespace

std::string plot_svg(const PlotScene& scene) {
  const std::string w = num(scene.width), h = num(scene.height);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
      w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
      "\" font-family=\"Helvetica, Arial, sans-serif\">\n";
  out += "<title>" + escaped(scene.title) + "</title>\n";
  out += "<rect class=\"background\" width=\"" + w + "\" height=\"" + h + "\" fill=\"" +
         colour(scene.background) + "\"/>\n";
  for (const PlotLine& l : scene.lines) put_line(out, l);
  for (const PlotText& t : scene.texts) put_text(out, t);
  out += "</svg>\n";
  return out;
}

}  // namespace report
