#pragma once
// The record of every change a controller made to a converter: which converter (model,
// name, device id), which object and property, the new value, when, and who made it (the
// client's address and, with authorization, its token's subject and client id). Each
// entry is a line and, under systemd, journal fields of the node's own beside it
// (VELKOR_CHANGE=1, VELKOR_ROLE_PATH, ...), so that an operator lists the changes with
// `journalctl -u velkor-node VELKOR_CHANGE=1`.
//
// Bounded, so that a controller sending thousands of changes a second never makes the log
// the node's bottleneck, nor pushes journald into dropping the node's other lines (its
// default rate limit is 10,000 messages in 30 s a service):
//  - one entry a window for each property and author: the further changes of the same
//    property by the same author in that window are folded into one entry written when
//    the window ends, with the latest value, its time, and how many changes it stands for;
//  - at most kEntriesPerWindow entries a window: the others wait, in order, for the next;
//  - at most kMaxWaiting properties and authors wait at once: changes beyond are counted
//    and told in one line a window ("... and N more changes not itemised").
// At most kEntriesPerWindow + 1 lines a window therefore, whatever the controllers send,
// and no change uncounted. Client texts are made safe (events::clientText) as they come.
// Lives on the network thread; what still waits is written when the log goes.

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace velkor::node::events {

// Who made a change.
struct ChangeAuthor {
  std::string address;   // the client's IP address, as the server saw it
  std::string subject;   // the token's subject ("sub"); empty without authorization
  std::string clientId;  // the token's client id ("client_id"); empty without authorization
};

// One accepted change, as the control layer tells it.
struct Change {
  std::string model;     // the converter's model: "TQ4410"
  std::string name;      // its custom name, as it is now
  std::string deviceId;  // its IS-04 device id
  std::string rolePath;  // the object's role path: "root.output"
  std::string property;  // the property's name; empty for a method of the converter's own
  std::string method;    // "Set", "AddSequenceItem", ..., "StoreCustom"
  std::string value;     // the property's new value as ASCII JSON, or the method's arguments
  ChangeAuthor author;
};

// A journal field: its name and its value.
struct JournalField {
  std::string name;
  std::string value;
};

// What the log writes for one entry: the line, and the same as journal fields.
struct ChangeEntry {
  std::string message;
  std::vector<JournalField> fields;
};

class ChangeLog {
 public:
  static constexpr std::chrono::milliseconds kWindow{1000};
  static constexpr std::size_t kEntriesPerWindow = 50;
  static constexpr std::size_t kMaxWaiting = 256;

  using Sink = std::function<void(const ChangeEntry&)>;
  // Calls `then` once, `delay` from now, on the log's thread; a later call replaces it.
  using Schedule = std::function<void(std::chrono::milliseconds delay, std::function<void()> then)>;
  using Now = std::function<std::chrono::system_clock::time_point()>;

  ChangeLog(
      Sink sink, Schedule schedule, Now now = [] { return std::chrono::system_clock::now(); });
  ~ChangeLog();
  ChangeLog(const ChangeLog&) = delete;
  ChangeLog& operator=(const ChangeLog&) = delete;

  // A schedule on a timer of the node's network thread.
  static Schedule timerOn(boost::asio::any_io_executor executor);

  void record(Change change);

 private:
  // What a change is folded by: the converter, the property (or method) and the author.
  using Key = std::tuple<std::string, std::string, std::string, std::string, std::string, std::string, std::string>;
  struct Waiting {
    Change latest;
    std::chrono::system_clock::time_point at;
    std::uint64_t changes = 0;  // how many changes the next entry stands for
    bool queued = false;        // in ready_ or held_
    bool writtenThisWindow = false;
  };

  void windowEnded();
  void writeReady();
  void write(const Key& key);
  void scheduleWindowEnd();

  Sink sink_;
  Schedule schedule_;
  Now now_;
  std::map<Key, Waiting> waiting_;
  std::deque<Key> ready_;  // may be written in this window, in the order they came
  std::deque<Key> held_;   // written in this window already: wait for its end
  std::size_t entriesThisWindow_ = 0;
  std::uint64_t notItemised_ = 0;
  bool windowOpen_ = false;
};

}  // namespace velkor::node::events
