// GBK conversion through ICU's "GBK" converter (Windows code page 936: the euro sign at 0x80 and
// the user-defined areas included), with callbacks that stop at the first invalid byte.
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "util/gbk_backend.h"

namespace zun::gbk_backend {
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
  return Convert(Utf8Converter(), GbkConverter(), gbk);
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  return Convert(GbkConverter(), Utf8Converter(), utf8);
}

bool IsWellFormedUtf8(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  std::vector<UChar> buf(text.size() + 1);
  ConverterPtr c = OpenConverter("UTF-8");
  ucnv_toUChars(c.get(), buf.data(), static_cast<int32_t>(buf.size()), text.data(),
                static_cast<int32_t>(text.size()), &status);
  return U_SUCCESS(status);
}

}  // namespace zun::gbk_backend
