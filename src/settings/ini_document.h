#pragma once
// An INI file's bytes, read and edited the way the Windows profile functions do it, but leaving
// every byte it does not change exactly as it was: comments, blank lines, unknown keys, other
// sections and the line ends.
//
// Sections and keys are matched without regard to letter case, folding only the ASCII letters
// that are characters of their own (never the second byte of a GBK character); a name and a
// value are read with the blanks around them removed (and one pair of enclosing quotes around a
// value). CR, LF and CRLF all end a line. A line without "=" is no key, and neither is a line
// with nothing before its "="; both stay in the file as they are.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvash::settings {

class IniDocument {
 public:
  IniDocument() = default;
  explicit IniDocument(std::string bytes) : bytes_(std::move(bytes)) {}

  const std::string& Bytes() const { return bytes_; }

  // The value of the first line with this key in the first section of this name.
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  // Every key of the section in file order, each as key "=" value (the value of the key's first
  // line); a missing section gives nothing.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;

  // Replaces the key's line in place, or adds it at the end of its section, or adds the section
  // at the end of the file.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Removes every section of this name: its header and all lines up to the next header.
  void EraseSection(std::string_view section);
  // The same bytes as EraseSection followed by WriteString(section, key, "") for each key in
  // order, in time that grows with the file and the list rather than with their product.
  void RewriteSection(std::string_view section, const std::vector<std::string>& keys);

 private:
  struct Line {
    std::size_t begin;    // first byte
    std::size_t end;      // end of the text, before the line end
    std::size_t next;     // first byte of the next line
  };
  struct SectionSpan {
    std::size_t header;      // line index of the header
    std::size_t afterLast;   // line index after the section's last line
  };

  std::vector<Line> Lines() const;
  std::string_view Text(const Line& line) const;
  std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section) const;
  std::string LineEnd() const;

  std::string bytes_;
};

}  // namespace kelvash::settings
