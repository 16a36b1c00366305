#include "ChangeJournal.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace velkor::node::events {
namespace {

constexpr const char* kJournalStreamVariable = "JOURNAL_STREAM";
// Notice: a change is a normal event an operator may want to find later.
constexpr const char* kPriorityField = "PRIORITY=5";
constexpr const char* kIdentifierField = "SYSLOG_IDENTIFIER=velkor-node";

// A whole decimal number, nothing before or after it.
template <typename Number>
bool parseWhole(std::string_view text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// The entry in the journal's native protocol, its texts binary-safe (no format string).
// False when the journal did not take it.
bool sendToJournal(const ChangeEntry& entry) {
  std::vector<std::string> lines{"MESSAGE=" + entry.message, kPriorityField, kIdentifierField};
  for (const JournalField& field : entry.fields) lines.push_back(field.name + "=" + field.value);
  std::vector<iovec> vectors;
  vectors.reserve(lines.size());
  for (std::string& line : lines) vectors.push_back({line.data(), line.size()});
  return sd_journal_sendv(vectors.data(), static_cast<int>(vectors.size())) >= 0;
}

}  // namespace

bool stderrIsJournal() {
  const char* stream = std::getenv(kJournalStreamVariable);
  if (stream == nullptr) return false;
  const std::string_view text(stream);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  dev_t device = 0;
  ino_t inode = 0;
  if (!parseWhole(text.substr(0, colon), device) || !parseWhole(text.substr(colon + 1), inode)) return false;
  struct stat status {};
  if (fstat(STDERR_FILENO, &status) != 0) return false;
  return status.st_dev == device && status.st_ino == inode;
}

ChangeLog::Sink changeSink(std::function<void(const std::string&)> note) {
  if (!stderrIsJournal()) return [note = std::move(note)](const ChangeEntry& entry) { note(entry.message); };
  // Were the journal's socket to refuse an entry, the line still reaches standard error.
  return [note = std::move(note)](const ChangeEntry& entry) {
    if (!sendToJournal(entry)) note(entry.message);
  };
}

}  // namespace velkor::node::events
