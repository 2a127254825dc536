/*
 * Builds standalone HTML reports, one for a merge and one for the audit of a single set.
 * MergeReportHtml and VerifyReportHtml assemble sections from chart, table and audit helpers, and
 * Page wraps the body with inline style, the filter script and a content security policy that
 * allows inline style and script and nothing else. Charts are inline SVG drawn by GroupedBars and
 * RowBars, and tables go through FilterTable, whose cells must already be escaped. Text passes
 * through Esc when it is UTF-8, or through EscGbk when it is a GBK name, which is made printable
 * first.
 */
#include "report_html.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "util/gbk.h"

namespace zun {
namespace {

// Rows beyond this are left out of a table (the report files hold them all).
constexpr size_t kMaxTableRows = 20000;

// Series colors by index; each chart takes the index modulo 3, so a fourth series reuses the first
// color.
constexpr const char* kSeriesColors[] = {"#4e79a7", "#f28e2b", "#59a14f"};

constexpr const char* kStyle = R"(
body{font-family:"Noto Sans CJK SC","Microsoft YaHei",sans-serif;margin:24px;color:#222;max-width:1100px}
h1{font-size:22px;margin-bottom:4px}h2{font-size:17px;margin-top:28px;border-bottom:1px solid #ccc}
.meta{color:#555;font-size:13px}.meta code{font-size:12px}
.banner{background:#fff4d6;border:1px solid #e0b84c;padding:6px 10px;display:inline-block}
.verdict-ok{color:#2e7d32;font-weight:bold}.verdict-bad{color:#c62828;font-weight:bold}
svg.chart{display:block;margin:8px 0}svg.chart text{font-size:12px;fill:#222}
.legend span{display:inline-block;margin-right:14px;font-size:13px}
.legend i{display:inline-block;width:12px;height:12px;margin-right:4px;vertical-align:-1px}
table{border-collapse:collapse;font-size:13px;margin:6px 0}
th,td{border:1px solid #ddd;padding:3px 8px;text-align:left;vertical-align:top}
th{background:#f3f3f3}td.num{text-align:right}
.filter-row{margin-top:10px}input.filter{width:260px;padding:3px}
.count{color:#555;font-size:12px;margin-left:8px}
.tables{display:flex;flex-wrap:wrap;gap:24px}.tables>div{min-width:300px}
ul.files{font-size:12px}
)";

// Filters the body rows of the table an input names; a row stays when its text holds the
// input's text (letter case ignored).
constexpr const char* kScript = R"(
document.querySelectorAll('input.filter').forEach(function (input) {
  var table = document.getElementById(input.getAttribute('data-table'));
  var count = document.getElementById(input.getAttribute('data-table') + '-count');
  var rows = Array.prototype.slice.call(table.tBodies[0].rows);
  function apply() {
    var q = input.value.trim().toLowerCase();
    var shown = 0;
    rows.forEach(function (row) {
      var hit = q === '' || row.textContent.toLowerCase().indexOf(q) !== -1;
      row.hidden = !hit;
      if (hit) shown++;
    });
    count.textContent = shown + ' / ' + rows.length;
  }
  input.addEventListener('input', apply);
  apply();
});
)";

// Esc takes UTF-8 text; EscGbk runs GBK bytes through Printable before the same escape.
std::string Esc(std::string_view utf8) { return HtmlEscape(utf8); }
std::string EscGbk(std::string_view gbk) { return HtmlEscape(Printable(gbk)); }

// Groups digits in threes from the right, with the sign taken off first so that commas fall only
// between digits: 1234567 gives "1,234,567" and -1234 gives "-1,234".
std::string Num(int64_t v) {
  std::string digits = std::to_string(v < 0 ? -v : v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before digit i when the count of digits from i to the end is a multiple of
    // three; for 7 digits that is before i = 1 and i = 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return v < 0 ? "-" + out : out;
}

// One swatch and escaped name per series, colored the same way as the bars.
std::string Legend(const std::vector<std::string>& series) {
  std::string out = "<div class=\"legend\">";
  for (size_t i = 0; i < series.size(); ++i) {
    out += fmt::format("<span><i style=\"background:{}\"></i>{}</span>", kSeriesColors[i % 3],
                       Esc(series[i]));
  }
  return out + "</div>";
}

// Vertical bars, one group per metric and one bar per series; each group is scaled to its own
// largest value, so that small and large counts are both readable.
std::string GroupedBars(const std::string& id, const std::vector<std::string>& series,
                        const std::vector<std::pair<std::string, std::vector<int64_t>>>& groups) {
  // Sizes are in pixels. A group is its bars plus the gaps between them, and the chart puts a
  // group_gap before each group and one after the last: 3 series and 4 groups give group_width
  // 3*44-6 = 126 and width 4*166+40 = 704.
  const int bar = 38, gap = 6, group_gap = 40, height = 170, top = 22, bottom = 40;
  const int group_width = static_cast<int>(series.size()) * (bar + gap) - gap;
  const int width = static_cast<int>(groups.size()) * (group_width + group_gap) + group_gap;
  std::string svg = fmt::format(
      "<svg class=\"chart\" id=\"{}\" xmlns=\"http://www.w3.org/2000/svg\" width=\"{}\" "
      "height=\"{}\" role=\"img\">",
      id, width, top + height + bottom);
  int x = group_gap;
  for (const auto& [label, values] : groups) {
    // The floor of 1 keeps the division defined when a group is all zeros or negatives. Each group
    // must hold at least one value for max_element to be dereferenced.
    const int64_t max = std::max<int64_t>(1, *std::max_element(values.begin(), values.end()));
    for (size_t s = 0; s < values.size(); ++s) {
      // The height is proportional to the group's largest value, and negatives draw as zero:
      // values 50 and 200 give 42 and 170 pixels.
      const int h =
          static_cast<int>(static_cast<double>(std::max<int64_t>(values[s], 0)) / max * height);
      const int bx = x + static_cast<int>(s) * (bar + gap);
      svg += fmt::format(
          "<rect class=\"bar\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\">"
          "<title>{}: {}</title></rect>",
          bx, top + height - h, bar, h, kSeriesColors[s % 3], Esc(series[s] + " " + label),
          Num(values[s]));
      // Each value label is centred 5 pixels above the top of its bar.
      svg += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>", bx + bar / 2,
                         top + height - h - 5, Num(values[s]));
    }
    // The metric's label is centred under its group, 20 pixels below the baseline.
    svg += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>",
                       x + group_width / 2, top + height + 20, Esc(label));
    x += group_width + group_gap;
  }
  return svg + "</svg>" + Legend(series);
}

// Horizontal bars, one row per label and one bar per series, all on one scale. `unit` follows
// each value.
std::string RowBars(const std::string& id, const std::vector<std::string>& series,
                    const std::vector<std::pair<std::string, std::vector<double>>>& rows,
                    const std::string& unit, int decimals) {
  // Every label row holds one bar per series plus a gap, so 2 series give per_row = 2*16+10 = 42
  // pixels.
  const int label_width = 260, bar_area = 520, row_height = 16, row_gap = 10;
  const int per_row = static_cast<int>(series.size()) * row_height + row_gap;
  double max = 0;
  for (const auto& [label, values] : rows) {
    for (double v : values) max = std::max(max, v);
  }
  // When no value is above zero, max becomes 1, so every width below is zero rather than the
  // result of dividing by zero.
  if (max <= 0) max = 1;
  std::string svg = fmt::format(
      "<svg class=\"chart\" id=\"{}\" xmlns=\"http://www.w3.org/2000/svg\" width=\"{}\" "
      "height=\"{}\" role=\"img\">",
      id, label_width + bar_area + 120, static_cast<int>(rows.size()) * per_row + 10);
  int y = 5;
  for (const auto& [label, values] : rows) {
    svg += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"end\">{}</text>", label_width - 8,
                       y + row_height - 3, Esc(label));
    for (size_t s = 0; s < values.size(); ++s) {
      // Widths share one scale: with max 400, a value of 100 gets 100/400*520 = 130 pixels.
      const int w = static_cast<int>(std::max(0.0, values[s]) / max * bar_area);
      // The shown text keeps `decimals` places and then the unit, so 12.345 with 1 decimal and "
      // ms" reads "12.3 ms".
      const std::string value = fmt::format("{:.{}f}{}", values[s], decimals, unit);
      // Bars are at least one pixel wide, so a zero still marks its row; the value text follows
      // the bar at the same clamped width.
      svg += fmt::format(
          "<rect class=\"bar\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\">"
          "<title>{}: {}</title></rect>",
          label_width, y, std::max(w, 1), row_height - 2, kSeriesColors[s % 3],
          Esc(series[s] + " " + label), value);
      svg += fmt::format("<text x=\"{}\" y=\"{}\">{}</text>", label_width + std::max(w, 1) + 4,
                         y + row_height - 4, value);
      y += row_height;
    }
    y += row_gap;
  }
  // A chart of a single series gets no legend.
  return svg + "</svg>" + (series.size() > 1 ? Legend(series) : std::string());
}

// A table with a filter box above it. Cells are HTML already; at most kMaxTableRows rows.
std::string FilterTable(const std::string& id, const std::string& title,
                        const std::vector<std::string>& headers,
                        const std::vector<std::vector<std::string>>& rows,
                        const std::string& more_text = "") {
  // The heading counts every row, including those past kMaxTableRows. The input's data-table and
  // the "<id>-count" span are how kScript finds this table and its counter, so `id` must be unique
  // in the page.
  std::string out = fmt::format(
      "<div><h3>{} ({})</h3><div class=\"filter-row\"><input type=\"search\" class=\"filter\" "
      "data-table=\"{}\" placeholder=\"filter\" aria-label=\"filter {}\"><span class=\"count\" "
      "id=\"{}-count\"></span></div><table id=\"{}\"><thead><tr>",
      Esc(title), Num(static_cast<int64_t>(rows.size())), id, Esc(title), id, id);
  for (const auto& h : headers) out += "<th>" + Esc(h) + "</th>";
  out += "</tr></thead><tbody>";
  for (size_t r = 0; r < rows.size() && r < kMaxTableRows; ++r) {
    out += "<tr>";
    // Cells are appended as they come; each caller escapes its own cells.
    for (const auto& cell : rows[r]) out += "<td>" + cell + "</td>";
    out += "</tr>";
  }
  out += "</tbody></table>";
  // With 20500 rows the note says 500 more rows are not shown, followed by `more_text`.
  if (rows.size() > kMaxTableRows) {
    out += fmt::format("<p class=\"meta\">{} more rows not shown{}</p>",
                       Num(static_cast<int64_t>(rows.size() - kMaxTableRows)), Esc(more_text));
  }
  return out + "</div>";
}

// "old <==> new" lines as (old, new) rows.
// The rename rows of a plan: the set each renamed name came from, then the names.
std::vector<std::vector<std::string>> PlanRenameRows(const std::vector<PlanStepResult>& steps,
                                                     RenameKind kind) {
  std::vector<std::vector<std::string>> rows;
  static constexpr std::string_view kArrow = " <==> ";
  // Each row gives the source set, the step, then the old and new names. The line is split at the
  // first arrow, and a line without one becomes the old name with an empty new name.
  for (const PlanRename& r : PlanRenames(steps, kind)) {
    const size_t at = r.line.find(kArrow);
    const std::string old_name = at == std::string::npos ? r.line : r.line.substr(0, at);
    const std::string new_name =
        at == std::string::npos ? std::string() : r.line.substr(at + kArrow.size());
    rows.push_back(
        {Esc(EscapeControls(r.from)), std::to_string(r.step), EscGbk(old_name), EscGbk(new_name)});
  }
  return rows;
}

// Every set of a plan with its share of the counts.
std::string PlanSetsSection(const std::vector<PlanStepResult>& steps) {
  std::vector<std::vector<std::string>> rows;
  // One row per set of the plan, in the order PlanSetShares returns them, with that set's counts.
  for (const PlanSetShare& share : PlanSetShares(steps)) {
    const SetStats& s = *share.stats;
    rows.push_back({Esc(EscapeControls(share.name)), Num(s.accounts_read), Num(s.accounts_written),
                    Num(s.accounts_renamed), Num(s.characters_read), Num(s.characters_moved),
                    Num(s.characters_renamed), Num(s.serials_drawn), Num(s.storage_files)});
  }
  return "<section id=\"plan-sets\"><h2>The sets of the plan</h2><p class=\"meta\">Merged in "
         "order: each step merges the result so far with the next set.</p><div "
         "class=\"tables\">" +
         FilterTable(
             "plan-set-counts", "Sets",
             {"set", "accounts read", "accounts written", "accounts renamed", "characters read",
              "characters moved", "characters renamed", "serials drawn", "storage files"},
             rows) +
         "</div></section>";
}

// A null list gives no rows, so the table still appears, showing 0 rows.
std::vector<std::vector<std::string>> RenameRows(const Lines* lines) {
  std::vector<std::vector<std::string>> rows;
  // Same split as PlanRenameRows: text before the first " <==> " is the old name, text after it is
  // the new name.
  if (!lines) return rows;
  static constexpr std::string_view kArrow = " <==> ";
  for (const std::string& line : *lines) {
    const size_t at = line.find(kArrow);
    if (at == std::string::npos) {
      rows.push_back({EscGbk(line), ""});
    } else {
      rows.push_back({EscGbk(line.substr(0, at)), EscGbk(line.substr(at + kArrow.size()))});
    }
  }
  return rows;
}

// A negative record means the finding has no position, so the cell stays empty. Otherwise
// IsLineFinding decides whether the number is a line or a record.
std::string Location(const VerifyFinding& f) {
  if (f.record < 0) return "";
  return fmt::format("{} {}", IsLineFinding(f.kind) ? "line" : "record", f.record);
}

std::vector<std::vector<std::string>> FindingRows(const std::vector<VerifyFinding>& findings) {
  std::vector<std::vector<std::string>> rows;
  for (const VerifyFinding& f : findings) {
    rows.push_back({Esc(FindingKindId(f.kind)), Esc(f.file), Esc(Location(f)), EscGbk(f.name),
                    Esc(f.slot), Esc(f.detail)});
  }
  return rows;
}

// The two sets and the result side by side, a group of bars per count.
std::string SetsChart(const std::vector<const DataSetCounts*>& sets) {
  // Reads one field from each set through a member pointer, giving one bar per series. The sets
  // must come in the order primary, secondary, result to match the series names below.
  auto pick = [&](int64_t DataSetCounts::*field) {
    std::vector<int64_t> v;
    for (const DataSetCounts* c : sets) v.push_back(c->*field);
    return v;
  };
  return GroupedBars("chart-sets", {"primary", "secondary", "result"},
                     {{"accounts", pick(&DataSetCounts::accounts)},
                      {"characters", pick(&DataSetCounts::characters)},
                      {"guilds", pick(&DataSetCounts::guilds)},
                      {"market records", pick(&DataSetCounts::market_records)}});
}

// What one set holds, a bar per count on one scale.
std::string HoldingsChart(const DataSetCounts& c) {
  // Every count becomes a row of one series, so all the holdings share one scale.
  auto row = [](const char* label, int64_t v) {
    return std::pair<std::string, std::vector<double>>(label, {static_cast<double>(v)});
  };
  return RowBars("chart-sets", {"this set"},
                 {row("accounts", c.accounts), row("characters (Hum.DB)", c.characters),
                  row("character records (Zun.DB)", c.character_data), row("items", c.items),
                  row("unlimited-storage files", c.storage_files),
                  row("unlimited-storage items", c.storage_items),
                  row("market records", c.market_records), row("stall goods", c.stall_records),
                  row("guilds", c.guilds), row("guild members", c.guild_members),
                  row("time-limited lines", c.limit_lines), row("paid-list lines", c.paid_lines)},
                 "", 0);
}

// The completion record of a save directory: the run it proves and the files it lists.
std::string RunRecordPart(const RunRecord& record, const std::string& id_prefix) {
  // The intro gives the recording program's version, its clock value and the number of listed
  // files. A table of path, size and digest follows.
  std::string out = fmt::format(
      "<div id=\"{}-record\"><h3>Completion record</h3><p class=\"meta\">Written by zunmerge {} "
      "as the last step of a completed run (clock {}); it lists {} files with their sizes and "
      "SHA-256 digests, which the audit compared with the files on disk.</p>",
      id_prefix, Esc(record.version), Esc(record.clock),
      Num(static_cast<int64_t>(record.files.size())));
  std::vector<std::vector<std::string>> rows;
  for (const RunRecordFile& f : record.files) {
    rows.push_back(
        {"<code>" + Esc(f.path) + "</code>", Num(f.size), "<code>" + f.sha256 + "</code>"});
  }
  out += FilterTable(id_prefix + "-record-files", "Recorded files", {"file", "bytes", "SHA-256"},
                     rows);
  return out + "</div>";
}

std::string AuditSection(const VerifyResult& r, const std::string& id_prefix) {
  std::string out;
  // These totals count everything, while r.findings and r.notes may list fewer; the check near the
  // end compares the two.
  const int64_t findings = r.finding_count(), notes = r.note_count();
  out += fmt::format(
      "<p class=\"{}\" id=\"{}-verdict\">{}</p>", findings == 0 ? "verdict-ok" : "verdict-bad",
      id_prefix,
      findings == 0 ? std::string("No findings.") : fmt::format("{} findings.", Num(findings)));
  out += "<p class=\"meta\">";
  // The counter sentence appears when item_number holds a value, and item_number_ex is read in the
  // same case.
  if (r.item_number) {
    out += fmt::format("Serials compared with the counter file: ItemNumber {}, ItemNumberEx {}.",
                       *r.item_number, *r.item_number_ex);
  } else {
    out += "No counter file: serials were not compared with counters.";
  }
  out += fmt::format(
      " Notes ({}) are references to characters, items or accounts that are not in the set, as "
      "the merge's cleanup leaves them.</p>",
      Num(notes));
  std::string totals;
  // Kinds with neither findings nor notes are skipped; when every kind is skipped, the totals
  // table is left out.
  for (size_t k = 0; k < kFindingKindCount; ++k) {
    if (r.finding_totals[k] == 0 && r.note_totals[k] == 0) continue;
    totals += fmt::format("<tr><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td></tr>",
                          Esc(FindingKindId(static_cast<FindingKind>(k))), Num(r.finding_totals[k]),
                          Num(r.note_totals[k]));
  }
  if (!totals.empty()) {
    out += fmt::format(
        "<table id=\"{}-totals\"><thead><tr><th>kind</th><th>findings</th><th>notes</th></tr>"
        "</thead><tbody>{}</tbody></table>",
        id_prefix, totals);
  }
  // The completion record part appears only when the audit found one.
  if (r.run_record) out += RunRecordPart(*r.run_record, id_prefix);
  const std::vector<std::string> headers = {"kind", "file", "where", "name", "slot", "detail"};
  out += "<div class=\"tables\">";
  out += FilterTable(id_prefix + "-findings", "Findings", headers, FindingRows(r.findings));
  out += FilterTable(id_prefix + "-notes", "Notes", headers, FindingRows(r.notes));
  out += "</div>";
  // A listed table shorter than its total adds the note that only the first findings of each kind
  // are shown.
  if (static_cast<int64_t>(r.findings.size()) < findings ||
      static_cast<int64_t>(r.notes.size()) < notes) {
    out +=
        "<p class=\"meta\">Only the first findings of each kind are listed; the totals count "
        "them all.</p>";
  }
  return out;
}

// The page declares UTF-8, and the policy allows no source except inline style and script, so the
// report loads nothing from outside the file.
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"zh\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         Esc(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n" + body +
         "\n<script>" + kScript + "</script>\n</body>\n</html>\n";
}

}  // namespace

// Replaces the five characters that are special in HTML text and quoted attributes, byte by byte.
// Bytes outside ASCII pass through unchanged.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// The names, by set, whose files the run could not carry because Windows cannot hold a file of
// such a name: `id` and `intro` say whose files they are.
std::string UnnamableList(const MergeStats& st, std::vector<std::string> SetStats::*names,
                          const char* id, const char* intro) {
  // Returns an empty string when neither side has a name, so the caller adds nothing. Otherwise it
  // lists the primary names first, then the secondary ones, each tagged with its set.
  if ((st.primary.*names).empty() && (st.secondary.*names).empty()) return {};
  std::string out = fmt::format("<div id=\"{}\">{}<ul class=\"files\">", id, intro);
  for (const auto& [set, stats] :
       {std::pair{"primary", &st.primary}, {"secondary", &st.secondary}}) {
    for (const std::string& name : stats->*names) {
      out += "<li>" + Esc(set) + " <code>" + EscGbk(name) + "</code></li>";
    }
  }
  return out + "</ul></div>";
}

// Lists the storage files of both sets whose names cannot name a file.
std::string UnnamableStorageList(const MergeStats& st) {
  return UnnamableList(
      st, &SetStats::storage_names_unusable, "storage-unnamable",
      "<h3>Storage files not carried: the name cannot name a file</h3><p class=\"meta\">The "
      "characters keep their records; Windows cannot hold a file of these names, so neither build "
      "copies one.</p>");
}

// Lists the guild files of both sets whose names cannot name a file.
std::string UnnamableGuildList(const MergeStats& st) {
  return UnnamableList(
      st, &SetStats::guild_names_unusable, "guild-unnamable",
      "<h3>Guild member and settings files not carried: the name cannot name a file</h3><p "
      "class=\"meta\">The guilds keep their lines in the merged list without members; Windows "
      "cannot hold a file of these names, so neither build copies one.</p>");
}

}  // namespace

std::string MergeReportHtml(const MergeReportInput& in) {
  const MergeStats& st = *in.stats;
  std::string body = "<h1>zunmerge: merge report</h1>";
  body +=
      fmt::format("<p class=\"meta\">Settings <code>{}</code>, save directory <code>{}</code>.</p>",
                  Esc(in.settings_file), Esc(in.save_path));
  if (in.dry_run) {
    body +=
        "<p class=\"banner\" id=\"dry-run\">Dry run: the save directory and the counter file "
        "were not changed. This is what the real run reports.</p>";
  }
  if (!st.missing_side_paths.empty()) {
    body +=
        "<section id=\"missing-side-paths\"><h2>Configured side paths that do not exist</h2>"
        "<p class=\"banner\">The run skipped them; a typing error in one of them leaves its data "
        "out of the result.</p><ul class=\"files\">";
    // Each skipped path appears with its setting, and with the also_left_out text when it has one.
    for (const MissingSidePath& m : st.missing_side_paths) {
      body += "<li>" + Esc(m.setting) + " <code>" + Esc(m.path) + "</code>";
      if (!m.also_left_out.empty()) {
        body += " <strong class=\"also-left-out\">" + Esc(m.also_left_out) + "</strong>";
      }
      body += "</li>";
    }
    body += "</ul></section>";
  }

  body += "<section id=\"sets\"><h2>The two sets and the result</h2>";
  // The result's counts come from the audit of the result, not from the merge statistics.
  body += SetsChart({&in.primary, &in.secondary, &in.result_audit->counts});
  body += "</section>";

  body += "<section id=\"dropped\"><h2>Left out, by reason</h2>";
  // One value per side for a SetStats counter, so each reason row has a primary bar and a
  // secondary bar on the chart's common scale.
  auto reasons = [&](int64_t SetStats::*field) {
    return std::vector<double>{static_cast<double>(st.primary.*field),
                               static_cast<double>(st.secondary.*field)};
  };
  body += RowBars(
      "chart-dropped", {"primary", "secondary"},
      {{"characters marked deleted", reasons(&SetStats::characters_deleted)},
       {"characters old and of low level", reasons(&SetStats::characters_age_level)},
       {"characters unreadable", reasons(&SetStats::characters_unreadable)},
       {"characters refused by the output", reasons(&SetStats::characters_refused)},
       {"accounts by login age", reasons(&SetStats::accounts_login_age)},
       {"accounts without a character", reasons(&SetStats::accounts_no_characters)},
       {"accounts refused by the output", reasons(&SetStats::accounts_refused)},
       {"duplicate items removed", reasons(&SetStats::duplicate_items)},
       {"stall goods of characters not carried", reasons(&SetStats::stall_goods_left_out)},
       {"market sell records of sellers not carried", reasons(&SetStats::sell_records_left_out)},
       {"market gold records of sellers not carried", reasons(&SetStats::gold_records_left_out)},
       {"time-limited lines of items not carried", reasons(&SetStats::limit_lines_left_out)},
       {"storage files not carried: the name cannot name a file",
        {static_cast<double>(st.primary.storage_names_unusable.size()),
         static_cast<double>(st.secondary.storage_names_unusable.size())}},
       {"guilds without member files: the name cannot name a file",
        {static_cast<double>(st.primary.guild_names_unusable.size()),
         static_cast<double>(st.secondary.guild_names_unusable.size())}}},
      "", 0);
  body += UnnamableStorageList(st);
  body += UnnamableGuildList(st);
  body += "</section>";

  // An empty step list counts as no plan. A plan replaces the two-column rename tables with ones
  // that name the source set and step, and it adds the per-set section.
  const bool plan = in.plan_steps && !in.plan_steps->empty();
  if (plan) body += PlanSetsSection(*in.plan_steps);

  body += "<section id=\"renames\"><h2>Renames</h2><div class=\"tables\">";
  if (plan) {
    const std::vector<std::string> headers = {"from set", "step", "old name", "new name"};
    body += FilterTable("account-renames", "Accounts", headers,
                        PlanRenameRows(*in.plan_steps, RenameKind::kAccount), " (see 重名ID.txt)");
    body +=
        FilterTable("character-renames", "Characters", headers,
                    PlanRenameRows(*in.plan_steps, RenameKind::kCharacter), " (see 重名人物.txt)");
    body += FilterTable("guild-renames", "Guilds", headers,
                        PlanRenameRows(*in.plan_steps, RenameKind::kGuild), " (see 重名行会.txt)");
  }
  const std::vector<std::string> rename_headers = {"old name", "new name"};
  if (!plan) {
    body += FilterTable("account-renames", "Accounts", rename_headers,
                        RenameRows(in.account_renames), " (see 重名ID.txt)");
    body += FilterTable("character-renames", "Characters", rename_headers,
                        RenameRows(in.character_renames), " (see 重名人物.txt)");
    body += FilterTable("guild-renames", "Guilds", rename_headers, RenameRows(in.guild_renames),
                        " (see 重名行会.txt)");
  }
  body += "</div></section>";

  body += "<section id=\"serials\"><h2>Serials handed out by each counter</h2>";
  // The count handed out is end minus start, widened to int64 first; the ranges are half-open, so
  // ItemNumber 1000 → 1250 hands out 250 serials.
  body +=
      RowBars("chart-serials", {"serials"},
              {{fmt::format("ItemNumber {} → {}", st.item_number_start, st.item_number_end),
                {static_cast<double>(int64_t{st.item_number_end} - st.item_number_start)}},
               {fmt::format("ItemNumberEx {} → {}", st.item_number_ex_start, st.item_number_ex_end),
                {static_cast<double>(int64_t{st.item_number_ex_end} - st.item_number_ex_start)}}},
              " serials", 0);
  body += fmt::format(
      "<p class=\"meta\" id=\"serial-ranges\">ItemNumber handed out [{}, {}), ItemNumberEx [{}, "
      "{}).</p>",
      st.item_number_start, st.item_number_end, st.item_number_ex_start, st.item_number_ex_end);
  body += "</section>";

  body += "<section id=\"stages\"><h2>Time by stage</h2>";
  std::vector<std::pair<std::string, std::vector<double>>> stages;
  double total = 0;
  // Stages are charted in milliseconds with one decimal, while the total below adds up the seconds
  // and prints three places.
  for (const auto& t : st.stage_times) {
    stages.push_back({t.stage, {t.seconds * 1000}});
    total += t.seconds;
  }
  body += RowBars("chart-stages", {"time"}, stages, " ms", 1);
  body += fmt::format("<p class=\"meta\">The run took {:.3f} s.</p>", total);
  body += "</section>";

  body += "<section id=\"audit\"><h2>Audit of the result</h2>";
  body += AuditSection(*in.result_audit, "audit");
  body += "</section>";

  body += "<section id=\"files\"><h2>Files written</h2><ul class=\"files\">";
  // Lists the paths in the order of files_written.
  for (const auto& f : in.files_written) body += "<li><code>" + Esc(f) + "</code></li>";
  body += "</ul></section>";
  return Page("zunmerge merge report", body);
}

// A shorter page for one set: its three database paths, whether it is a merge result, a chart of
// its holdings and the same audit section as the merge report.
std::string VerifyReportHtml(const std::string& title, const DataSetPaths& paths,
                             const VerifyResult& r) {
  std::string body = "<h1>zunmerge: audit of " + Esc(title) + "</h1>";
  body += fmt::format(
      "<p class=\"meta\">ID.DB <code>{}</code>, Hum.DB <code>{}</code>, Zun.DB <code>{}</code>; "
      "{}.</p>",
      Esc(paths.id_db), Esc(paths.hum_db), Esc(paths.zun_db),
      paths.merge_result ? "a merge result" : "a source set");
  body += "<section id=\"sets\"><h2>What the set holds</h2>";
  body += HoldingsChart(r.counts);
  body += "</section>";
  body += "<section id=\"audit\"><h2>Audit</h2>";
  body += AuditSection(r, "audit");
  body += "</section>";
  return Page("zunmerge audit: " + title, body);
}

}  // namespace zun
