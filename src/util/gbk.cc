// GBK conversion through ICU's "GBK" converter (Windows code page 936: the euro sign at 0x80 and
// the user-defined areas included), with callbacks that stop at the first invalid byte.
#include "util/gbk.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace zun {
namespace {

struct ConverterDeleter {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterDeleter>;

ConverterPtr OpenConverter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr c(ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return nullptr;
  return c;
}

// One converter per thread: ICU converters keep state and are not shared across threads.
UConverter* GbkConverter() {
  thread_local ConverterPtr c = OpenConverter("GBK");
  if (!c) throw std::runtime_error("ICU converter GBK is not available");
  ucnv_reset(c.get());
  return c.get();
}
UConverter* Utf8Converter() {
  thread_local ConverterPtr c = OpenConverter("UTF-8");
  if (!c) throw std::runtime_error("ICU converter UTF-8 is not available");
  ucnv_reset(c.get());
  return c.get();
}

// Converts between two ICU converters; nullopt on any invalid or unmappable input.
std::optional<std::string> Convert(UConverter* to, UConverter* from, std::string_view in) {
  std::string out;
  if (in.empty()) return out;
  out.resize(in.size() * 3 + 16);
  char* target = out.data();
  const char* source = in.data();
  UErrorCode status = U_ZERO_ERROR;
  ucnv_convertEx(to, from, &target, out.data() + out.size(), &source, in.data() + in.size(),
                 nullptr, nullptr, nullptr, nullptr, true, true, &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<size_t>(target - out.data()));
  return out;
}

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view gbk) {
  bool ascii = true;
  for (unsigned char c : gbk) ascii &= c < 0x80;
  if (ascii) return std::string(gbk);
  return Convert(Utf8Converter(), GbkConverter(), gbk);
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) ascii &= c < 0x80;
  if (ascii) return std::string(utf8);
  std::optional<std::string> gbk = Convert(GbkConverter(), Utf8Converter(), utf8);
  // ICU drops a default-ignorable character that GBK cannot hold (U+200B, U+FEFF, U+00AD, ...)
  // instead of stopping at it; text that does not come back whole does not convert.
  if (gbk && Convert(Utf8Converter(), GbkConverter(), *gbk) != utf8) return std::nullopt;
  return gbk;
}

bool IsValidGbk(std::string_view gbk) { return GbkToUtf8(gbk).has_value(); }

bool IsValidUtf8(std::string_view text) {
  return Utf8ToGbk(text).has_value() || [&] {
    // Valid UTF-8 that GBK cannot represent is still valid UTF-8.
    UErrorCode status = U_ZERO_ERROR;
    std::vector<UChar> buf(text.size() + 1);
    ConverterPtr c = OpenConverter("UTF-8");
    ucnv_toUChars(c.get(), buf.data(), static_cast<int32_t>(buf.size()), text.data(),
                  static_cast<int32_t>(text.size()), &status);
    return U_SUCCESS(status);
  }();
}

std::string Gbk(std::string_view utf8_literal) {
  auto r = Utf8ToGbk(utf8_literal);
  if (!r) throw std::logic_error("text does not convert to GBK");
  return *r;
}

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    char hex[12];
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
      out += hex;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Printable(std::string_view gbk) {
  if (auto r = GbkToUtf8(gbk)) return EscapeControls(*r);
  std::string out;
  size_t i = 0;
  while (i < gbk.size()) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (i + 1 < gbk.size()) {
      if (auto pair = GbkToUtf8(gbk.substr(i, 2))) {
        out += *pair;
        i += 2;
        continue;
      }
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
    ++i;
  }
  return EscapeControls(out);
}

}  // namespace zun
