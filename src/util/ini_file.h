// INI files with Windows profile semantics: section and key names compare without regard to
// ASCII letter case, the first match wins, values are trimmed, integers are decimal or hex with
// 0x, 0X or $. Text is raw bytes (GBK on disk).
//
// Reading rules:
// - A line ends at CR, LF or CR LF. Spaces and tabs around section names, key names and values
//   are trimmed.
// - A line whose text starts with "[" and holds a "]" opens a section; its name is the text
//   between the "[" and the last "]". Lines before the first section belong to none.
// - A line starting with ";" is a comment. Any other line holding "=" is a key: the name before
//   the first "=", the value after it. Lines without "=" are ignored.
// - Only the first section of a name is consulted, and in it the first key of a name. Letter
//   case is folded for A..Z only; both bytes of a double-byte GBK character compare exactly.
// - Values are returned as written: quotes are not removed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zun {

class Env;

class IniFile {
 public:
  // Parses content already read from disk.
  explicit IniFile(std::string content);
  // Reads a file; a missing or unreadable file reads as empty.
  static IniFile Load(const std::string& path);

  // The key's value, or nullopt when the section or the key is missing.
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;
  // The default when the key is missing or its value is not a number. A number is an optional
  // "+" or "-", then decimal digits within the signed 32-bit range, or a hex prefix ("0x", "0X"
  // or "$") and at most 32 bits of hex digits, taken as a 32-bit pattern ("$FFFFFFFF" is -1).
  // Nothing may follow the digits: "12abc" is not a number.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t default_value) const;

  const std::string& content() const { return content_; }

 private:
  std::string content_;
};

// A section or a key named twice, for the readers that refuse what IniFile passes over (it
// consults only the first section of a name and, in it, the first key of a name).
struct RepeatedName {
  std::string section;     // as first written
  std::string key;         // as first written; empty when the section itself is repeated
  size_t first_line = 0;   // counted from 1
  size_t second_line = 0;  // counted from 1
};
// The first name given twice: a section header whose name an earlier one has, or a key whose
// name an earlier key of the same section has (names compared as IniFile compares them). nullopt
// when every name is given once.
std::optional<RepeatedName> FindRepeatedName(std::string_view content);

// The first of `keys` given twice in the sections named `section` (a section of that name given
// twice counts as one), with the lines of its first two occurrences; nullopt when each is given
// at most once. For files that other programs own as well, where only some keys are this
// program's business.
std::optional<RepeatedName> FindRepeatedKey(std::string_view content, std::string_view section,
                                            const std::vector<std::string_view>& keys);

// One line as the reader sees it, for the readers that check what a file holds.
struct IniLine {
  enum class Kind {
    kBlank,
    kComment,  // starts with ";"
    kSection,  // name: the section's
    kKey,      // name: the key's; section: the name of the section it lies in ("" before any)
    kOther,    // anything else: the reader passes over it
  };
  Kind kind = Kind::kOther;
  std::string_view name;     // trimmed, as written
  std::string_view section;  // for kKey
  std::string_view text;     // the whole line, trimmed
  size_t number = 0;         // counted from 1
};
std::vector<IniLine> ScanIniLines(std::string_view content);
// Whether two section or key names are the same name to the reader.
bool IniNamesEqual(std::string_view a, std::string_view b);

// Parses a value the way ReadInteger does; nullopt when it is not a number.
std::optional<int32_t> ParseIniInteger(std::string_view text);

// Writes one key in place: the key's line is replaced; a missing key goes at the end of its
// section; a missing section goes at the end of the file; the file is created when absent.
// Every other line stays byte for byte as it was. Throws zun::Error naming the file on failure
// (an existing file that cannot be read, or a write that fails).
//
// The file is never rewritten where it lies: the new content goes to a temporary file in the same
// folder ("<name>.zunmerge-tmp"), which is forced to disk (unless `sync` is false) and renamed
// over the old file. Whoever reads the file, a crash included, finds the old content or the new
// one, never a torn file; on failure the old file stays as it was and the temporary one is
// removed. The new file gets the permissions a new file gets.
void WriteIniString(Env& files, const std::string& path, std::string_view section,
                    std::string_view key, std::string_view value, bool sync = true);
// Several keys of one section in one replacement, in the order given (as that many
// WriteIniString calls would leave the file).
void WriteIniStrings(Env& files, const std::string& path, std::string_view section,
                     const std::vector<std::pair<std::string, std::string>>& keys_values,
                     bool sync = true);
// The content WriteIniStrings would give the file, without writing it (the file is read).
std::string IniStringsWritten(Env& files, const std::string& path, std::string_view section,
                              const std::vector<std::pair<std::string, std::string>>& keys_values);
// The same edit on content in memory. The key's line becomes key + "=" + value in the caller's
// spelling and keeps its own line end. A new key line goes right after the section's last
// non-blank line (so before the blank lines that end the section); a new section goes at the
// end as "[section]" and the key line, after a line break when the content does not end with
// one. New lines end with CR LF. `section`, `key` and `value` must not hold CR or LF.
std::string UpdateIniContent(std::string_view content, std::string_view section,
                             std::string_view key, std::string_view value);

}  // namespace zun
