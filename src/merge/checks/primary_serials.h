// The item serials the primary set keeps when its serials stay, against the counters that number
// the secondary set's items. Without renumbering, the primary set's characters, storage files,
// stall goods and market records keep their serials, and the secondary set's items take theirs
// from the counters read from the counter file: a counter that is not above what the primary
// set holds hands out serials that primary items already hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/serial_counters.h"
#include "merge/settings.h"
#include "util/host.h"

namespace zun {

// One serial and where it is held, for a message: "Zun.DB 人物 \"Bob\"", a file path.
struct HeldSerial {
  int32_t serial = 0;
  std::string where;
};

// The highest serials the primary set holds: below the boundary 1073741823 (the values
// ItemNumber hands out) and over all (ItemNumberEx hands out values from the boundary up).
struct PrimarySerialPeaks {
  std::optional<HeldSerial> below_boundary;
  std::optional<HeldSerial> highest;
};

// Reads every serial the primary sources hold, each file once front to back: the occupied item
// slots of the Zun.DB characters in use (a deleted record or one without a name is no
// character), the occupied items of every storage file in PrimaryStoraPath, every stall good of
// PrimaryStallPath whatever its ItemKind (a kept stall good keeps its serial), and the market
// records of PrimarySellPath that hold an item. Every serial counts, also those of characters
// the cleanup will drop: a counter file that is behind any of them is not the primary server's
// current one. Only reads; lets the host handle its events while it reads. Throws zun::Error
// naming a file that is there but cannot be read.
PrimarySerialPeaks ScanPrimarySerials(const TMergeSettings& settings, Host& host);

// The refusal of a run whose primary serials stay, when a counter is not above the highest
// serial the primary set holds in the values it hands out: ItemNumber against the serials below
// the boundary (or against all when it stands at the boundary or above), ItemNumberEx against
// all. nullopt when both counters are above. The message names the counter, its value, the
// serial and where it is held.
std::optional<std::string> CountersBehindPrimary(const PrimarySerialPeaks& peaks,
                                                 const SerialCounters& counters,
                                                 const std::string& setup_path);

}  // namespace zun
