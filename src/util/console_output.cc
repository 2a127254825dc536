#include "util/console_output.h"

#include <iostream>
#include <streambuf>
#include <string>

namespace zun::os {
namespace {

// The length of `text` without an incomplete UTF-8 sequence at its end.
size_t CompleteUtf8Prefix(std::string_view text) {
  size_t lead = text.size();
  for (int back = 0; back < 4 && lead > 0; ++back) {
    const unsigned char c = static_cast<unsigned char>(text[lead - 1]);
    if ((c & 0xC0) != 0x80) break;  // not a continuation byte
    --lead;
  }
  if (lead == 0) return text.size();
  const unsigned char c = static_cast<unsigned char>(text[lead - 1]);
  const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  const size_t have = text.size() - (lead - 1);
  return have < need && need > 1 ? lead - 1 : text.size();
}

// A stream buffer that hands its text to WriteStd.
class StdStreamBuf : public std::streambuf {
 public:
  explicit StdStreamBuf(StdStream stream) : stream_(stream) {}

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      pending_ += traits_type::to_char_type(c);
      if (pending_.size() >= kFlushAt) Flush();
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    if (pending_.size() >= kFlushAt) Flush();
    return n;
  }
  int sync() override {
    Flush();
    return 0;
  }

 private:
  static constexpr size_t kFlushAt = 1 << 16;
  void Flush() {
    const size_t n = CompleteUtf8Prefix(pending_);
    if (n == 0) return;
    WriteStd(stream_, std::string_view(pending_).substr(0, n));
    pending_.erase(0, n);
  }
  StdStream stream_;
  std::string pending_;
};

}  // namespace

void RouteStdStreams() {
  // Never destroyed: the streams are flushed at exit, after static objects have gone.
  static auto* out = new StdStreamBuf(StdStream::kOut);
  static auto* err = new StdStreamBuf(StdStream::kErr);
  std::cout.flush();
  std::cerr.flush();
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
}

}  // namespace zun::os
