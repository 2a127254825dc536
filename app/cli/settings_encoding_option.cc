#include "settings_encoding_option.h"

#include <map>
#include <string>

namespace zun {

CLI::Option* AddSettingsEncodingOption(CLI::App& command, PlainEncoding& plain) {
  const std::map<std::string, PlainEncoding> names = {{"gbk", PlainEncoding::kGbk},
                                                      {"utf-8", PlainEncoding::kUtf8}};
  return command
      .add_option("--settings-encoding", plain,
                  "encoding of RUN.ini and text-pair files saved without a byte-order mark (gbk or "
                  "utf-8); without it, text that reads differently as UTF-8 and as GBK is refused")
      ->option_text("gbk|utf-8")
      // Transforms run last added first: the name is checked (any letter case), then mapped.
      ->transform(CLI::Transformer(names))
      ->transform(CLI::IsMember({"gbk", "utf-8"}, CLI::ignore_case));
}

}  // namespace zun
