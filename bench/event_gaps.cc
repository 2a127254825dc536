// How long the merge engine goes without handing pending events to its host, over one merge run:
// the pauses a window's operator would see (no repaint, no click answered, no close noticed).
//
//   event_gaps RUN.ini [TEXT-PAIRS] [--clock "YYYY-MM-DD HH:MM:SS"] [--no-sync]
//
// Runs the merge of RUN.ini through the core, as the window does, with a host that notes the
// time of every ProcessEvents call and the status shown then. Prints the longest gaps between
// two calls (the start of the run to the first call, and the last call to its end, included),
// each with the status under way, and the number of calls. Each gap is measured on the wall
// clock and in CPU time of the run's thread: on a busy machine the wall clock also counts the
// time the thread waited for a processor or for the disk. Exits 1 when the run did not complete.
#include <fmt/format.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "merge/merge_engine.h"
#include "merge/run_settings.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/host.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs() {
  struct timespec t;
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Gap {
  double ms;
  double cpu_ms;
  std::string status;  // the status shown when the gap began (-> when it ended, if another)
};

class GapHost : public zun::Host {
 public:
  void Start() {
    last_ = SteadyClock::now();
    last_cpu_ = ThreadCpuMs();
  }
  void ProcessEvents() override {
    Note();
    ++calls_;
  }
  // The run's end closes the last gap.
  void Note() {
    const auto now = SteadyClock::now();
    const double cpu = ThreadCpuMs();
    std::string where = status_at_last_;
    if (status_ != status_at_last_) where += " -> " + status_;
    gaps_.push_back(
        {std::chrono::duration<double, std::milli>(now - last_).count(), cpu - last_cpu_, where});
    last_ = now;
    last_cpu_ = cpu;
    status_at_last_ = status_;
  }
  void SetStatus(const std::string& text) override { status_ = text; }
  void ShowError(const std::string& text) override { errors_.push_back(text); }

  std::vector<Gap> gaps_;
  std::vector<std::string> errors_;
  long calls_ = 0;

 private:
  SteadyClock::time_point last_;
  double last_cpu_ = 0;
  std::string status_ = "(validation)";
  std::string status_at_last_ = status_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string run_ini, pairs_path;
  std::optional<std::string> clock_text;
  bool durable = true;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--no-sync") {
      durable = false;
    } else if (args[i] == "--clock" && i + 1 < args.size()) {
      clock_text = args[++i];
    } else if (run_ini.empty()) {
      run_ini = args[i];
    } else if (pairs_path.empty()) {
      pairs_path = args[i];
    } else {
      run_ini.clear();
      break;
    }
  }
  if (run_ini.empty()) {
    std::fprintf(stderr,
                 "usage: event_gaps RUN.ini [TEXT-PAIRS] [--clock \"YYYY-MM-DD HH:MM:SS\"] "
                 "[--no-sync]\n");
    return 2;
  }
  try {
    const zun::TMergeSettings settings = zun::LoadRunSettings(run_ini);
    std::unique_ptr<zun::Clock> clock = zun::OperatorClock(clock_text, zun::SystemClock().Now());
    GapHost host;
    zun::TMergeEngine engine(host, *clock);
    if (!pairs_path.empty()) engine.text_pairs() = zun::TextPairs::Load(pairs_path);
    engine.set_durable(durable);
    const auto start = SteadyClock::now();
    host.Start();
    const auto outcome = engine.StartMerge(settings);
    host.Note();
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
    if (outcome != zun::TMergeEngine::Outcome::kCompleted) {
      for (const auto& e : host.errors_) std::fprintf(stderr, "event_gaps: %s\n", e.c_str());
      std::fprintf(stderr, "event_gaps: the run did not complete\n");
      return 1;
    }
    std::printf("%s", fmt::format("run: {:.2f} s, {} ProcessEvents calls{}\n", seconds, host.calls_,
                                  durable ? "" : " (no sync)")
                          .c_str());
    std::vector<Gap> gaps = host.gaps_;
    auto show = [&](const char* title, double Gap::*by) {
      std::sort(gaps.begin(), gaps.end(),
                [by](const Gap& a, const Gap& b) { return a.*by > b.*by; });
      std::printf("longest gaps between two hand-overs of events, %s:\n", title);
      std::printf("      wall       cpu  status\n");
      for (size_t i = 0; i < gaps.size() && i < 6; ++i) {
        std::printf("%s", fmt::format("  {:8.1f}  {:8.1f}  {}\n", gaps[i].ms, gaps[i].cpu_ms,
                                      gaps[i].status)
                              .c_str());
      }
    };
    show("by wall time (ms)", &Gap::ms);
    show("by CPU time of the run's thread (ms)", &Gap::cpu_ms);
  } catch (const zun::Error& e) {
    std::fprintf(stderr, "event_gaps: %s\n", e.what());
    return 1;
  }
  return 0;
}
