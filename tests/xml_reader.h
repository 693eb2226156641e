// A small strict XML reader for tests that read a drawing back: elements,
// attributes in quotes, text with the five named entities, comments and the
// declaration, all of it UTF-8 of XML's characters. Anything else (a byte
// that is not UTF-8, a control character), or a tag left open, is an error.
#pragma once

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

// Turns a text into a tree of elements that own their children, names and text, and lets tests
// search it. Reader first checks the encoding of the whole input, then descends recursively with
// one position, at_, that each step moves past what it has consumed. A failure records its message
// and travels up as a null pointer. Searches return plain pointers into the tree, so the root must
// outlive them.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<std::unique_ptr<Element>> children;
  std::string text;  // the character data directly inside, entities replaced

  std::string attribute(const std::string& key) const {
    const auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
  }
  // Every element below this one (not itself) for which `want` holds, in
  // document order.
  std::vector<const Element*> find(const std::function<bool(const Element&)>& want) const {
    std::vector<const Element*> out;
    for (const auto& c : children) {
      if (want(*c)) out.push_back(c.get());
      const auto below = c->find(want);
      out.insert(out.end(), below.begin(), below.end());
    }
    return out;
  }
  // Compares the whole attribute: an element of class "a b" is not found under "a".
  std::vector<const Element*> with_class(const std::string& cls) const {
    return find([&](const Element& e) { return e.attribute("class") == cls; });
  }
};

class Reader {
 public:
  // Only a view is kept, so the text must outlive the reader.
  explicit Reader(std::string_view text) : s_(text) {}

  // The root element, or null with error() saying where reading stopped.
  std::unique_ptr<Element> read() {
    // Must come first: once the input is valid UTF-8, no byte of a longer character can equal an
    // ASCII delimiter, so the parser can step byte by byte.
    if (!characters()) return nullptr;
    skip_misc();
    if (!peek("<")) return fail("no root element");
    auto root = element();
    if (!root) return nullptr;
    skip_misc();
    if (at_ != s_.size()) return fail("text after the root element");
    return root;
  }
  const std::string& error() const { return error_; }

 private:
  // Keeps only the first message, the one nearest the cause. Returning null lets the parsing
  // methods fail in a single statement.
  std::unique_ptr<Element> fail(const std::string& why) {
    if (error_.empty()) error_ = why + " at byte " + std::to_string(at_);
    return nullptr;
  }
  // Every character UTF-8 and one XML takes: tab, line feed, carriage
  // return, and U+0020 up, less surrogates, U+FFFE and U+FFFF.
  bool characters() {
    for (at_ = 0; at_ < s_.size();) {
      const auto lead = static_cast<unsigned char>(s_[at_]);
      const int more = lead < 0x80                    ? 0
                       : lead >= 0xC2 && lead <= 0xDF ? 1
                       : lead >= 0xE0 && lead <= 0xEF ? 2
                       : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                      : -1;
      // Also catches a character cut off by the end: a lone 0xC3 as last byte needs one more, and
      // at_ + 1 equals the size.
      if (more < 0 || at_ + static_cast<std::size_t>(more) >= s_.size()) {
        fail("a byte that is not UTF-8");
        return false;
      }
      // The mask drops the length bits of the lead byte. For C3 A9 it is 0x1F, leaving 3; then 3
      // << 6 | 0x29 gives U+00E9.
      char32_t c = more == 0 ? lead : lead & (0x3F >> more);
      for (int k = 1; k <= more; ++k) {
        const auto next = static_cast<unsigned char>(s_[at_ + k]);
        if ((next & 0xC0) != 0x80) {
          fail("a byte that is not UTF-8");
          return false;
        }
        c = c << 6 | (next & 0x3F);
      }
      // The smallest value that needs each length. E0 80 AF decodes to 0x2F, below 0x800, so this
      // overlong form is refused.
      const char32_t least[] = {0, 0x80, 0x800, 0x10000};
      const bool xml = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                       (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
      if (c < least[more] || !xml) {
        fail("a character XML does not take");
        return false;
      }
      at_ += static_cast<std::size_t>(more) + 1;
    }
    at_ = 0;
    return true;
  }
  // At the end of the text the piece is empty and nothing matches, so callers need no bounds test
  // of their own.
  bool peek(std::string_view what) const { return s_.substr(at_, what.size()) == what; }
  void skip_space() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t' || s_[at_] == '\r'))
      ++at_;
  }
  bool skip_past(std::string_view end) {
    const std::size_t found = s_.find(end, at_);
    if (found == std::string_view::npos) return false;
    at_ = found + end.size();
    return true;
  }
  // Blanks, comments and processing instructions between elements.
  void skip_misc() {
    for (;;) {
      skip_space();
      if (peek("<?")) {
        if (!skip_past("?>")) return;
      } else if (peek("<!--")) {
        // An unclosed comment leaves at_ on its '<', so read still fails: with "no element name"
        // before the root, or "text after the root element" behind it.
        if (!skip_past("-->")) return;
      } else {
        return;
      }
    }
  }
  static bool name_char(char c) {
    // The cast matters: isalnum is undefined for the negative values a plain char can have.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' ||
           c == '.';
  }
  std::string name() {
    const std::size_t start = at_;
    while (at_ < s_.size() && name_char(s_[at_])) ++at_;
    return std::string(s_.substr(start, at_ - start));
  }
  // Appends to `out` without clearing it. A replaced character is not scanned again, and an
  // ampersand that starts none of the five entities, such as a numeric reference, is an error.
  bool decode(std::string_view raw, std::string* out) {
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (std::size_t i = 0; i < raw.size();) {
      if (raw[i] == '<') return false;
      if (raw[i] != '&') {
        *out += raw[i++];
        continue;
      }
      bool known = false;
      for (const auto& [entity, c] : kEntities)
        if (raw.substr(i, entity.size()) == entity) {
          *out += c;
          i += entity.size();
          known = true;
          break;
        }
      if (!known) return false;
    }
    return true;
  }
  // Expects at_ on the opening '<' and leaves it just past the element's end. Each nested element
  // is one more level of recursion.
  std::unique_ptr<Element> element() {
    ++at_;  // '<'
    auto e = std::make_unique<Element>();
    e->name = name();
    if (e->name.empty()) return fail("no element name");
    for (;;) {
      skip_space();
      if (peek("/>")) {
        at_ += 2;
        return e;
      }
      if (peek(">")) {
        ++at_;
        break;
      }
      const std::string key = name();
      if (key.empty()) return fail("no attribute name");
      skip_space();
      if (!peek("=")) return fail("no '=' after " + key);
      ++at_;
      skip_space();
      if (!peek("\"")) return fail("an attribute value not in double quotes");
      const std::size_t end = s_.find('"', at_ + 1);
      if (end == std::string_view::npos) return fail("an attribute value left open");
      std::string value;
      if (!decode(s_.substr(at_ + 1, end - at_ - 1), &value)) return fail("a bad attribute value");
      // emplace does not overwrite an existing key, so its false result reveals the duplicate.
      if (!e->attributes.emplace(key, value).second) return fail("attribute " + key + " twice");
      at_ = end + 1;
    }
    for (;;) {
      if (at_ >= s_.size()) return fail("element " + e->name + " left open");
      // The end tag and the comment must be tried before the plain '<' below, which would match
      // both.
      if (peek("</")) {
        at_ += 2;
        // name() takes the longest run of name characters, so an end tag that merely begins with
        // the right name is refused.
        if (name() != e->name) return fail("an end tag that is not " + e->name + "'s");
        skip_space();
        if (!peek(">")) return fail("an end tag not closed");
        ++at_;
        return e;
      }
      if (peek("<!--")) {
        if (!skip_past("-->")) return fail("a comment left open");
        continue;
      }
      if (peek("<")) {
        auto child = element();
        if (!child) return nullptr;
        e->children.push_back(std::move(child));
        continue;
      }
      // Without another '<' the text runs to the end of the input, and the next pass reports the
      // element as left open.
      const std::size_t end = std::min(s_.find('<', at_), s_.size());
      // Text on either side of a child is joined in one string. at_ has not moved yet, so an error
      // gives the start of this run.
      if (!decode(s_.substr(at_, end - at_), &e->text)) return fail("bad character data");
      at_ = end;
    }
  }

  std::string_view s_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace xml
