// The settings file on any bytes: parse, apply a sequence of writes, section erases and section
// rewrites, parse again. A key written reads back; a section erased is gone; every other key
// keeps its value; a rewrite equals its erase and writes.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "settings/ini_document.h"
#include "settings/int_text.h"

namespace {

using kelvash::settings::IniDocument;

const char* const kSections[] = {"Setup", "Names", "setup", "NAMES", "Other"};
const char* const kKeys[] = {"MinLevel", "maxlevel", "RunMode", "AutoRun", "abc", "\xd5\xc5\xc8\xfd"};

std::string Upper(std::string s) {
  for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return s;
}

// A value that reads back exactly as written: no line breaks, no blanks or quotes at its ends.
std::string CleanValue(std::string v) {
  std::string out;
  for (const char c : v) {
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t' && c != '"' && c != '\'') out.push_back(c);
  }
  return out;
}

// Every dictionary key of every dictionary section, as reading finds it.
std::map<std::string, std::string> Snapshot(const IniDocument& doc) {
  std::map<std::string, std::string> values;
  for (const char* section : kSections) {
    std::map<std::string, std::string> present;
    for (const std::string& line : doc.ReadSectionValues(section)) {
      const auto eq = line.find('=');
      present.emplace(Upper(line.substr(0, eq)), line.substr(eq + 1));
    }
    for (const char* key : kKeys) {
      const auto v = present.find(Upper(key));
      values[Upper(section) + "/" + Upper(key)] = v != present.end() ? "=" + v->second : "<none>";
    }
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
  IniDocument doc(std::string(reinterpret_cast<const char*>(data), split));
  (void)kelvash::settings::StrToIntDef(doc.Bytes(), 0);
  std::size_t at = split;
  auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };

  for (int op = 0; op < 8 && at < size; ++op) {
    const std::uint8_t kind = next();
    const std::string section = kSections[next() % 5];
    const std::string key = kKeys[next() % 6];
    std::string value;
    for (std::uint8_t n = next() % 12; n > 0 && at < size; --n) value.push_back(static_cast<char>(next()));
    value = CleanValue(value);
    auto before = Snapshot(doc);

    if (kind % 7 == 6) {
      // A whole section rewritten in one pass gives the bytes of an erase and one write per key.
      std::vector<std::string> keys;
      for (std::uint8_t n = next() % 5; n > 0; --n) keys.push_back(kKeys[next() % 6]);
      IniDocument expected = doc;
      expected.EraseSection(section);
      for (const std::string& k : keys) expected.WriteString(section, k, "");
      doc.RewriteSection(section, keys);
      FUZZ_CHECK(doc.Bytes() == expected.Bytes());
      continue;
    }
    if (kind % 3 == 0) {
      doc.EraseSection(section);
      FUZZ_CHECK(doc.ReadSectionValues(section).empty());
      for (const char* k : kKeys) before[Upper(section) + "/" + Upper(k)] = "<none>";
    } else {
      doc.WriteString(section, key, value);
      FUZZ_CHECK(doc.ReadString(section, key) == value);
      before[Upper(section) + "/" + Upper(key)] = "=" + value;
    }
    // Nothing else changed, and the bytes parse to the same again.
    FUZZ_CHECK(Snapshot(doc) == before);
    FUZZ_CHECK(Snapshot(IniDocument(doc.Bytes())) == before);
  }
  return 0;
}
