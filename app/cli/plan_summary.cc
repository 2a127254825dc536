/*
 * Renders the results of a plan's steps for the command line. PrintPlanSteps writes one text line
 * per step. PlanSetsJson builds the JSON array of sets from PlanSetShares, turning counts and
 * rename lines into JSON through converters the caller passes in. Both read the steps in order:
 * step k merged the result so far with the next set, so n steps cover n + 1 sets.
 */
#include "plan_summary.h"

#include <fmt/format.h>

#include "util/gbk.h"

namespace zun {

void PrintPlanSteps(const std::vector<PlanStepResult>& steps, std::ostream& out) {
  // The set count is always the step count plus one: 3 steps print "plan: 4 sets in 3 steps".
  out << fmt::format("plan: {} sets in {} steps, each the result so far with the next set\n",
                     steps.size() + 1, steps.size());
  for (size_t k = 0; k < steps.size(); ++k) {
    const PlanStepResult& step = steps[k];
    const MergeStats& st = step.stats;
    // Steps print 1-based. Accounts and characters written add the primary and secondary sides of
    // the step, and each collision count is the size of the matching rename list.
    out << fmt::format(
        "  step {}: {} <- {}: {} accounts and {} characters written; collisions: {} accounts, {} "
        "characters, {} guilds; ItemNumber {} -> {}, ItemNumberEx {} -> {}\n",
        k + 1, EscapeControls(step.primary_name), EscapeControls(step.secondary_name),
        st.primary.accounts_written + st.secondary.accounts_written,
        st.primary.characters_moved + st.secondary.characters_moved, step.account_renames.size(),
        step.character_renames.size(), step.guild_renames.size(), st.item_number_start,
        st.item_number_end, st.item_number_ex_start, st.item_number_ex_end);
  }
}

nlohmann::json PlanSetsJson(const std::vector<PlanStepResult>& steps,
                            const std::function<nlohmann::json(const SetStats&)>& set_json,
                            const std::function<nlohmann::json(const Lines&)>& lines_json) {
  nlohmann::json sets = nlohmann::json::array();
  // Indexing steps[i - 1] below needs the shares in step order, with the first share being the set
  // that opened the plan.
  const std::vector<PlanSetShare> shares = PlanSetShares(steps);
  for (size_t i = 0; i < shares.size(); ++i) {
    nlohmann::json set = set_json(*shares[i].stats);
    set["name"] = shares[i].name;
    // The first set joins an empty result: it renames nothing. Set i joined in step i.
    const PlanStepResult* step = i == 0 ? nullptr : &steps[i - 1];
    set["account_renames"] = lines_json(step ? step->account_renames : Lines{});
    set["character_renames"] = lines_json(step ? step->character_renames : Lines{});
    set["guild_renames"] = lines_json(step ? step->guild_renames : Lines{});
    if (step) {
      // The step number matches PrintPlanSteps' 1-based numbering: the second set (i = 1) carries
      // step 1 and its counters.
      set["step"] = i;
      set["counters"] = {
          {"ItemNumber",
           {{"start", step->stats.item_number_start}, {"end", step->stats.item_number_end}}},
          {"ItemNumberEx",
           {{"start", step->stats.item_number_ex_start}, {"end", step->stats.item_number_ex_end}}}};
    }
    sets.push_back(std::move(set));
  }
  return sets;
}

}  // namespace zun
