// Settings files as Windows editors save them: Notepad writes UTF-8 with a byte-order mark, and
// "Unicode" as UTF-16LE with a mark; older files are plain UTF-8 or GBK without one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zun {

enum class TextEncoding {
  kPlain,    // no mark: UTF-8 or GBK bytes, left to the reader to tell apart
  kUtf8Bom,  // EF BB BF, then UTF-8
  kUtf16Le,  // FF FE, then UTF-16 little-endian
  kUtf16Be,  // FE FF, then UTF-16 big-endian
};

struct DecodedText {
  std::string text;  // UTF-8 after a mark; the bytes as they are for kPlain
  TextEncoding encoding = TextEncoding::kPlain;
};

// Takes off a byte-order mark and converts UTF-16 to UTF-8. nullopt when the text after a mark
// does not decode: UTF-8 that is not valid, UTF-16 with an odd byte count, an unpaired surrogate
// or a NUL character.
std::optional<DecodedText> DecodeSettingsText(std::string_view bytes);

// The command line's settings files (RUN.ini, the text pairs), which an operator may have saved
// with any editor: as DecodeSettingsText, and text without a mark that holds NUL bytes is read
// as UTF-16 saved without its mark, in the byte order where its NULs fall (the zero high byte of
// an ASCII character comes second in little-endian). Throws zun::Error "<where>: reason" when the
// text cannot be read in its encoding, holds NUL bytes and is not UTF-16, or holds a NUL character.
DecodedText DecodeOperatorText(std::string_view bytes, const std::string& where);

// How an operator's file without a byte-order mark is read (the command line's
// --settings-encoding).
enum class PlainEncoding {
  kEither,  // UTF-8 or GBK, whichever the text is valid in; text valid in both is refused unless
            // it is ASCII, since its non-ASCII text reads as two different texts
  kGbk,
  kUtf8,
};

// What text without a mark that is neither valid UTF-8 nor valid GBK as a whole does.
enum class MixedLines {
  kRefuse,    // refused (RUN.ini)
  kEachLine,  // each line is read on its own: UTF-8 or GBK, whichever it is valid in (refused
              // when it is valid in both and reads differently), else kept as its bytes (the
              // text pairs, whose lines may come from different editors)
};

// The operator's file (RUN.ini, a text-pair file) as UTF-8 text, its line ends kept: as
// DecodeOperatorText takes it, then text without a mark read as `plain` says. Throws zun::Error
// "<where>: reason": as DecodeOperatorText does; text valid in both encodings that reads
// differently (naming its first such line with both readings and how to say which is meant); a
// line that is not valid in the encoding `plain` names; text that is neither (with kRefuse).
std::string DecodeOperatorTextToUtf8(std::string_view bytes, const std::string& where,
                                     PlainEncoding plain, MixedLines mixed);

// The bytes of `text` in `encoding`, its mark included; `text` is UTF-8 except for kPlain, whose
// bytes are written as they are. nullopt when UTF-8 text does not convert.
std::optional<std::string> EncodeSettingsText(std::string_view text, TextEncoding encoding);

}  // namespace zun
