/*
 * Implements the command line's host: status lines and a 40-column progress bar drawn on standard
 * error, and interruption read from the signal watch that the constructor starts and the
 * destructor stops. SetStatus prints a full line and redraws the bar beneath it. The progress
 * calls update max_ or position_ and redraw, at most once per 100 ms unless the draw is forced.
 * Finish erases a bar still on screen.
 */
#include "cli_host.h"

#include <fmt/format.h>

#include <cstdlib>

#include "util/console_output.h"
#include "util/gbk.h"
#include "util/os.h"

namespace zun {

CliHost::CliHost(bool show_progress) : show_(show_progress) { os::WatchInterrupt(); }

CliHost::~CliHost() { os::StopWatchingInterrupt(); }

bool CliHost::IsTerminating() { return os::Interrupted(); }

void CliHost::SetStatus(const std::string& text) {
  // The pause check runs even when nothing is shown, so a test can stop a quiet run at an exact
  // status.
  if (const char* pause_at = std::getenv("ZUNMERGE_PAUSE_AT"); pause_at && text == pause_at) {
    os::StopHere();
  }
  if (!show_) return;
  // A status may hold names from the settings (a set's name).
  os::WriteStd(os::StdStream::kErr, (drawn_ ? "\r\033[K" : "") + EscapeControls(text) + "\n");
  drawn_ = false;
  Draw(true);
}

void CliHost::SetProgressMax(int max) {
  max_ = max;
  Draw(true);
}

void CliHost::SetProgressPosition(int position) {
  position_ = position;
  Draw(false);
}

void CliHost::StepProgress() {
  ++position_;
  Draw(false);
}

void CliHost::Draw(bool force) {
  if (!show_ || max_ <= 0) return;
  auto now = std::chrono::steady_clock::now();
  if (!force && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  // The position is clamped to 0..max_. Example: with max_ 200 and position 50, filled is
  // 50*40/200 = 10 '#' characters and the percentage is 25. The products are computed in long long
  // so that large counts do not overflow.
  int pos = position_ < 0 ? 0 : (position_ > max_ ? max_ : position_);
  const int width = 40;
  int filled = static_cast<int>(static_cast<long long>(pos) * width / max_);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(width - filled), '.');
  os::WriteStd(os::StdStream::kErr,
               fmt::format("\r[{}] {:3}%", bar, static_cast<long long>(pos) * 100 / max_));
  drawn_ = true;
}

void CliHost::Finish() {
  if (show_ && drawn_) os::WriteStd(os::StdStream::kErr, "\r\033[K");
  drawn_ = false;
}

}  // namespace zun
