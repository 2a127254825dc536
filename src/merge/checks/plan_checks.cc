/*
 * Checks each further set of a plan as the secondary set of a two-set run with the first set.
 * CheckFurtherSets walks the sets from index 2 and gets each pair from inputs.Further, turning a
 * thrown zun::Error into a message. It runs the database, save directory, source kind, counter
 * file and operator file checks in that order. Across steps it carries merged_before, the text
 * file names the step before merged. CheckOutputAwayFromFurtherSets runs the report check against
 * each further pair. Every message goes through InPlanTerms, so it names the set's keys and
 * section.
 */
#include "merge/checks/plan_checks.h"

#include <set>

#include "merge/checks/output_checks.h"
#include "merge/checks/source_checks.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {
namespace {

// `message` of a check of the pair (first set, set `index`) in the words of the plan: the
// secondary set's keys become the set's own.
std::string InPlanTerms(std::string message, size_t index, const SourceSet& set) {
  // Each "Secondly" key becomes the set's key from SetKeyName. The search resumes after the
  // inserted text, so the replacement itself is never matched again.
  for (const SourceSetKey& k : kSourceSetKeys) {
    const std::string from = std::string("Secondly") + k.key;
    const std::string to = SetKeyName(index, k.key);
    for (size_t at = message.find(from); at != std::string::npos;
         at = message.find(from, at + to.size())) {
      // "SecondlyIdPath" but not a longer key that starts with it.
      message.replace(at, from.size(), to);
    }
  }
  // The index counts from 0 and the sections from 1, so index 2 gives "[Set3]". The prefix is
  // added only when the message does not already name the section.
  const std::string section = "[Set" + std::to_string(index + 1) + "]";
  if (message.find(section) == std::string::npos) {
    message = section + " (" + set.Name + "): " + message;
  }
  return message;
}

// The names of the merged text files that pairs make in 文本文件/.
std::set<std::string> MergedNames(const TextPairs& pairs) {
  std::set<std::string> names;
  // Only base names count, so two primary files with the same name in different folders give one
  // entry.
  for (const std::string& file : pairs.primary) names.insert(os::BaseName(file));
  return names;
}

}  // namespace

TextPairs FurtherSetTextPairs(const SourceSet& set, size_t index) {
  if (set.TextPairsPath.empty()) return {};
  // A named file that is missing throws under the set's TextPairs key; an empty setting gives no
  // pairs at all.
  if (os::TypeOf(set.TextPairsPath, os::Links::kFollow) == os::EntryType::kMissing) {
    throw Error(SetKeyName(index, "TextPairs") + ": 找不到文本设置文件: " + set.TextPairsPath);
  }
  return TextPairs::Load(set.TextPairsPath, TextPairs::BadLines::kRefuse, set.TextPairsEncoding);
}

std::optional<std::string> CheckFurtherSets(const RunInputs& inputs, bool sources_checked) {
  // Seeded with the names the first step's pairs merge.
  std::set<std::string> merged_before = MergedNames(inputs.first().pairs);
  for (size_t index = 2; index < inputs.sets().size(); ++index) {
    const SourceSet& set = inputs.sets()[index];
    auto fail = [&](const std::string& message) { return InPlanTerms(message, index, set); };
    if (!sources_checked) {
      if (set.IdPath.empty()) return fail("ID.DB不能为空! (" + SetKeyName(index, "IdPath") + ")");
      if (set.HumPath.empty()) {
        return fail("Hum.DB不能为空! (" + SetKeyName(index, "HumPath") + ")");
      }
      if (set.ZunPath.empty()) {
        return fail("Zun.DB不能为空! (" + SetKeyName(index, "ZunPath") + ")");
      }
    }
    const PairSources* pair = nullptr;
    // Further can throw zun::Error; the error is turned into the plan's message instead of
    // escaping.
    try {
      pair = &inputs.Further(index);
    } catch (const Error& e) {
      return fail(e.what());
    }
    if (!sources_checked) {
      // The step reads the merged copies the step before wrote, and writes only its own.
      const std::set<std::string> names = MergedNames(pair->pairs);
      // For example, if the step before merged {a.txt, b.txt} and this set pairs only a.txt, then
      // b.txt is refused here. If this set also pairs c.txt, that name is refused by the next
      // loop.
      for (const std::string& name : merged_before) {
        if (!names.contains(name)) {
          return fail(SetKeyName(index, "TextPairs") + " 没有文本文件 " + name +
                      " 的文本对: 前面合并的 " + name + " 将不在结果中");
        }
      }
      for (const std::string& name : names) {
        if (!merged_before.contains(name)) {
          return fail(SetKeyName(index, "TextPairs") + ": 前面的步骤没有合并文本文件 " + name +
                      ", 这一组的 " + name + " 无处合并");
        }
      }
      merged_before = names;
      if (auto message = CheckSourceDatabases(pair->settings)) return fail(*message);
    }
    // The save directory, counter file and operator files are checked in both modes; only the
    // checks of the sources themselves depend on sources_checked.
    if (auto message = CheckSaveDirectory(*pair)) return fail(*message);
    if (!sources_checked) {
      if (auto message = CheckSourceKinds(*pair)) return fail(*message);
    }
    if (auto message = CheckCounterFile(*pair)) return fail(*message);
    std::vector<std::string> files = inputs.operator_files();
    // The set's own text-pair file joins the operator files, so it can be neither the counter file
    // nor a file the run writes in the save directory.
    if (!set.TextPairsPath.empty()) files.push_back(set.TextPairsPath);
    if (auto message = CheckOutputsApart(pair->settings, files)) return fail(*message);
  }
  return std::nullopt;
}

std::optional<std::string> CheckOutputAwayFromFurtherSets(const RunInputs& inputs,
                                                          const std::string& output) {
  // Stops at the first further set that fails, with the message in that set's terms.
  for (size_t index = 2; index < inputs.sets().size(); ++index) {
    const SourceSet& set = inputs.sets()[index];
    const PairSources* pair = nullptr;
    try {
      pair = &inputs.Further(index);
    } catch (const Error& e) {
      return InPlanTerms(e.what(), index, set);
    }
    if (auto message = CheckOutputAwayFromSources(*pair, output)) {
      return InPlanTerms(*message, index, set);
    }
  }
  return std::nullopt;
}

}  // namespace zun
