// The read-metadata template as text with a slot for each leaf element's text, filled per block without a parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pw::lld {

// A block's metadata is the template with some leaf texts replaced and, for a
// blank page, an element appended. The template is taken apart once; a block
// then costs a copy of its texts and one concatenation, and the text comes
// out as the XML store writes the same document.
class MetadataTemplate {
 public:
  // nullopt unless the text is nested elements without attributes whose leaves
  // hold text only (no declaration, comment, processing instruction or CDATA).
  static std::optional<MetadataTemplate> Parse(std::u16string_view text);

  // The slot of the leaf at an absolute path ("/Result/Address/Page"), or npos.
  std::size_t Slot(std::u16string_view path) const;
  std::size_t Slots() const { return slots_.size(); }
  const std::u16string& TemplateText(std::size_t slot) const { return slots_[slot].text; }

  // `texts` (escaped already, one per slot) in the slots, then `appended`
  // (whole elements) as the root's last children.
  std::u16string Render(const std::vector<std::u16string>& texts, std::u16string_view appended) const;

 private:
  struct Leaf {
    std::u16string path;
    std::u16string name;
    std::u16string text;  // as the template holds it
  };
  std::vector<std::u16string> literals_;  // literals_[i] comes before slots_[i]; the last one closes the root
  std::vector<Leaf> slots_;
};

// One block's document over a template.
class MetadataDocument {
 public:
  explicit MetadataDocument(const MetadataTemplate& shape);

  // The text of the leaf at `path`; false when the template has no such leaf.
  bool SetString(std::u16string_view path, std::u16string_view value);
  bool SetInt(std::u16string_view path, std::int32_t value);
  // An element appended as the root's last child: empty, or with `value` as text.
  void Append(std::u16string_view name, std::u16string_view value = {});
  std::u16string Text() const;

 private:
  const MetadataTemplate& shape_;
  std::vector<std::u16string> texts_;
  std::u16string appended_;
};

}  // namespace pw::lld
