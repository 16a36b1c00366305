/*
 * Folds accepted changes into journal entries under a budget for each window. record cleans client
 * texts, keys each change by device, object, property or method, and author, and folds repeats
 * into one Waiting slot. writeReady drains ready_ up to kEntriesPerWindow. Each window's end, run
 * through the injected schedule, reports the not-itemised count, drops finished slots and moves
 * held_ keys behind ready_. The window timer runs only while some slot remains.
 */
#include "ChangeLog.h"

#include "AfterDelay.h"

#include <boost/asio/steady_timer.hpp>
#include <cstdio>
#include <ctime>
#include <memory>

#include "ClientText.h"

namespace velkor::node::events {
namespace {

// Every entry, the not-itemised line included, carries VELKOR_CHANGE=1, which is the field the
// journal filter selects on.
constexpr const char* kChangeField = "VELKOR_CHANGE";
constexpr const char* kModelField = "VELKOR_CONVERTER_MODEL";
constexpr const char* kNameField = "VELKOR_CONVERTER_NAME";
constexpr const char* kDeviceIdField = "VELKOR_DEVICE_ID";
constexpr const char* kRolePathField = "VELKOR_ROLE_PATH";
constexpr const char* kPropertyField = "VELKOR_PROPERTY";
constexpr const char* kMethodField = "VELKOR_METHOD";
constexpr const char* kValueField = "VELKOR_VALUE";
constexpr const char* kAddressField = "VELKOR_CLIENT_ADDRESS";
constexpr const char* kSubjectField = "VELKOR_SUBJECT";
constexpr const char* kClientIdField = "VELKOR_CLIENT_ID";
constexpr const char* kTimeField = "VELKOR_CHANGE_TIME";
constexpr const char* kChangesField = "VELKOR_CHANGES";
constexpr const char* kNotItemisedField = "VELKOR_CHANGES_NOT_ITEMISED";

// UTC, to the millisecond: "2026-12-13T14:03:07.412Z".
std::string isoTime(std::chrono::system_clock::time_point at) {
  const auto since = at.time_since_epoch();
  const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // Before the epoch the remainder is negative; adding 1000 below keeps the printed fraction
  // within three digits.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
  std::tm utc{};
  char text[32] = {};
  // Should the calendar conversion or formatting fail, the time is given as whole seconds since
  // the epoch, as "12s".
  if (gmtime_r(&seconds, &utc) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc) == 0)
    return std::to_string(seconds) + "s";
  char fraction[8] = {};
  std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(millis < 0 ? millis + 1000 : millis));
  return std::string(text) + fraction;
}

Change madeSafe(Change change) {
  // Only these texts are cleaned; the model, device id and address are left as given.
  for (std::string* text : {&change.name, &change.rolePath, &change.property, &change.method,
                            &change.author.subject, &change.author.clientId})
    *text = clientText(*text);
  // The value is ASCII JSON already, escaped by JSON's rules: escaping it again would
  // leave it no longer JSON for a script that reads the field. It is only cut.
  change.value = clientText(change.value, kClientTextLimit, ClientTextEscapes::LeaveBackslash);
  return change;
}

ChangeEntry entryOf(const Change& change, std::chrono::system_clock::time_point at, std::uint64_t changes) {
  const std::string time = isoTime(at);
  // With a property the line reads: change to TQ4410 "Lab" (device d1): root.output gain = 3 (Set)
  // by <address>, at ...; without one, the method and its arguments follow the role path.
  std::string message = "change to " + change.model + (change.name.empty() ? "" : " \"" + change.name + "\"") +
                        " (device " + change.deviceId + "): " + change.rolePath + " ";
  message += change.property.empty() ? change.method + " " + change.value
                                     : change.property + " = " + change.value + " (" + change.method + ")";
  message += " by " + change.author.address;
  if (!change.author.subject.empty()) message += ", subject " + change.author.subject;
  if (!change.author.clientId.empty()) message += ", client " + change.author.clientId;
  message += ", at " + time;
  // A property set three times in one window gives a line for the first and, at the window's end,
  // one for the other two ending "the last of 2 changes".
  if (changes > 1) message += "; the last of " + std::to_string(changes) + " changes to it since its previous line";

  // The name field is written even when empty; property, subject and client id appear only when
  // present.
  std::vector<JournalField> fields{{kChangeField, "1"},
                                   {kModelField, change.model},
                                   {kNameField, change.name},
                                   {kDeviceIdField, change.deviceId},
                                   {kRolePathField, change.rolePath}};
  if (!change.property.empty()) fields.push_back({kPropertyField, change.property});
  fields.push_back({kMethodField, change.method});
  fields.push_back({kValueField, change.value});
  fields.push_back({kAddressField, change.author.address});
  if (!change.author.subject.empty()) fields.push_back({kSubjectField, change.author.subject});
  if (!change.author.clientId.empty()) fields.push_back({kClientIdField, change.author.clientId});
  fields.push_back({kTimeField, time});
  fields.push_back({kChangesField, std::to_string(changes)});
  return {std::move(message), std::move(fields)};
}

ChangeEntry notItemisedEntry(std::uint64_t count) {
  return {"... and " + std::to_string(count) + " more changes not itemised: more than " +
              std::to_string(ChangeLog::kMaxWaiting) + " properties were waiting for a line of the change log",
          {{kChangeField, "1"}, {kNotItemisedField, std::to_string(count)}}};
}

}  // namespace

ChangeLog::ChangeLog(Sink sink, Schedule schedule, Now now)
    : sink_(std::move(sink)), schedule_(std::move(schedule)), now_(std::move(now)) {}

// A stop loses no change: what still waits is written, the bound notwithstanding (it holds
// at most kMaxWaiting entries and the count of those not itemised).
ChangeLog::~ChangeLog() {
  // ready_ goes before held_, so entries keep the order windowEnded would give them.
  for (const std::deque<Key>* queue : {&ready_, &held_})
    for (const Key& key : *queue) {
      const Waiting& waiting = waiting_.at(key);
      sink_(entryOf(waiting.latest, waiting.at, waiting.changes));
    }
  if (notItemised_ > 0) sink_(notItemisedEntry(notItemised_));
}

ChangeLog::Schedule ChangeLog::timerOn(boost::asio::any_io_executor executor) {
  // Owned by the schedule, and so by the log: a log that goes cancels its timer.
  auto timer = std::make_shared<boost::asio::steady_timer>(std::move(executor));
  return [timer](std::chrono::milliseconds delay, std::function<void()> then) {
    afterDelay(*timer, delay, std::move(then));
  };
}

void ChangeLog::record(Change change) {
  change = madeSafe(std::move(change));
  Key key{change.deviceId,       change.rolePath,       change.property,       change.method,
          change.author.address, change.author.subject, change.author.clientId};
  // The first change after a quiet spell opens a window and arms its end; no timer runs while
  // nothing waits.
  if (!windowOpen_) {
    windowOpen_ = true;
    entriesThisWindow_ = 0;
    scheduleWindowEnd();
  }
  auto found = waiting_.find(key);
  if (found == waiting_.end()) {
    // Only a new key is refused at the bound: changes to one already waiting still fold into it.
    if (waiting_.size() >= kMaxWaiting) {
      ++notItemised_;
      return;
    }
    found = waiting_.emplace(key, Waiting{}).first;
  }
  Waiting& waiting = found->second;
  waiting.latest = std::move(change);
  waiting.at = now_();
  ++waiting.changes;
  // A key still queued only updates its value, time and count; one written in this window waits in
  // held_ for the window's end.
  if (!waiting.queued) {
    waiting.queued = true;
    (waiting.writtenThisWindow ? held_ : ready_).push_back(std::move(key));
  }
  writeReady();
}

void ChangeLog::windowEnded() {
  entriesThisWindow_ = 0;
  if (notItemised_ > 0) {
    sink_(notItemisedEntry(notItemised_));
    notItemised_ = 0;
  }
  // Those written in the window that ended and changed no more are done; those changed
  // again take their turn after the ones still waiting for theirs.
  std::erase_if(waiting_, [](const auto& entry) { return !entry.second.queued; });
  for (auto& [key, waiting] : waiting_) waiting.writtenThisWindow = false;
  ready_.insert(ready_.end(), held_.begin(), held_.end());
  held_.clear();
  writeReady();
  // Slots written just now by writeReady keep waiting_ non-empty, so one more window runs; its end
  // erases them if they stayed unchanged, and then the window closes.
  if (waiting_.empty()) {
    windowOpen_ = false;
    return;
  }
  scheduleWindowEnd();
}

void ChangeLog::writeReady() {
  // At most kEntriesPerWindow lines a window; the rest stay in ready_, in arrival order, for the
  // next window.
  while (!ready_.empty() && entriesThisWindow_ < kEntriesPerWindow) {
    write(ready_.front());
    ready_.pop_front();
  }
}

void ChangeLog::write(const Key& key) {
  Waiting& waiting = waiting_.at(key);
  sink_(entryOf(waiting.latest, waiting.at, waiting.changes));
  // Zeroing the count and marking the slot written makes the next change to it start a new fold
  // that waits in held_.
  waiting.changes = 0;
  waiting.queued = false;
  waiting.writtenThisWindow = true;
  ++entriesThisWindow_;
}

void ChangeLog::scheduleWindowEnd() {
  schedule_(kWindow, [this] { windowEnded(); });
}

}  // namespace velkor::node::events
