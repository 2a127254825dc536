// The command line's summary of a plan of more than two sets: every step in order, and every set
// with its share of the counts and the names renamed as it joined.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "merge/plan_fold.h"

namespace zun {

// One line per step: the sets it merged, its collisions and the serials its counters handed out.
void PrintPlanSteps(const std::vector<PlanStepResult>& steps, std::ostream& out);

// The "sets" of the JSON summary: every set by name with its counts (`set_json`) and the rename
// lines of its names (`lines_json`), and for every set after the first the step that merged it
// and that step's counters.
nlohmann::json PlanSetsJson(const std::vector<PlanStepResult>& steps,
                            const std::function<nlohmann::json(const SetStats&)>& set_json,
                            const std::function<nlohmann::json(const Lines&)>& lines_json);

}  // namespace zun
