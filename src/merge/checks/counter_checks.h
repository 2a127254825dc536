// The checks that refuse a run's counters: a counter file that names a counter twice (which of
// the two the server goes by is not for the run to guess), and, when the primary set keeps its
// serials, a counter file that is missing or whose counters are not above the serials the primary
// set holds (merge/checks/primary_serials.h).
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "db/serial_counters.h"
#include "merge/settings.h"
#include "util/host.h"
#include "util/source_snapshot.h"

namespace zun {

// The counters a run starts from.
struct CheckedCounters {
  // The counter file as the run found it: the run rewrites it only if nobody changed it meanwhile.
  SourceSnapshot setup_file;
  // As a fresh process has them (from 0 and the boundary) when the run renumbers every item, else
  // as the counter file gives them.
  SerialCounters start;
};

// Notes and reads the counter file (SetupPath) and checks its counters; the operator's message
// of the first refusal instead. `status` names the check under way; `host` gets its events
// handed over while the primary set's serials are read. Throws zun::Error naming a file that is
// there but cannot be read.
std::variant<CheckedCounters, std::string> CheckCounters(
    const TMergeSettings& settings, const std::function<void(const std::string&)>& status,
    Host& host);

}  // namespace zun
