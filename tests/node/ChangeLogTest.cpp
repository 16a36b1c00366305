// The record of changes: what one entry names, as a line and as journal fields, with the
// client's texts made safe; a flood that stays within the bound and still accounts for
// every change; what waits at a stop; and how the node tells that its standard error is
// the journal.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ChangeJournal.h"
#include "ChangeLog.h"

namespace velkor::node::events {
namespace {

using namespace std::chrono_literals;

// The windows' ends, as the test lets them come.
struct Windows {
  std::function<void()> next;
  ChangeLog::Schedule schedule() {
    return [this](std::chrono::milliseconds, std::function<void()> then) { next = std::move(then); };
  }
  // Ends the window; false when the log waits for none.
  bool end() {
    if (!next) return false;
    const std::function<void()> then = std::exchange(next, nullptr);
    then();
    return true;
  }
};

// 2026-12-13T14:03:07.412Z
const std::chrono::system_clock::time_point kAt = std::chrono::system_clock::time_point(1'797'170'587'412ms);

std::map<std::string, std::string> fieldsOf(const ChangeEntry& entry) {
  std::map<std::string, std::string> fields;
  for (const JournalField& field : entry.fields)
    EXPECT_TRUE(fields.emplace(field.name, field.value).second) << field.name;
  return fields;
}

Change outputSet(std::string value, ChangeAuthor author = {"192.0.2.7", "", ""}) {
  return {"TQ4410",         "Studio A",       "0d5e4f2a-6b1c-4d3e-9f8a-7b6c5d4e3f2a",
          "root.output",    "outputFormat",   "Set",
          std::move(value), std::move(author)};
}

TEST(ChangeLogTest, AnEntryNamesTheConverterWhatChangedAndWhoAsALineAndAsFields) {
  struct Case {
    const char* what;
    Change change;
    std::string line;
    std::map<std::string, std::string> fields;  // besides the converter's, which every entry has
  };
  const std::vector<Case> cases = {
      {"a Set with a token",
       outputSet("3", {"192.0.2.7", "operator@example.com", "controller-1"}),
       "change to TQ4410 \"Studio A\" (device 0d5e4f2a-6b1c-4d3e-9f8a-7b6c5d4e3f2a): root.output outputFormat = 3 "
       "(Set) "
       "by 192.0.2.7, subject operator@example.com, client controller-1, at 2026-12-13T14:03:07.412Z",
       {{"VELKOR_PROPERTY", "outputFormat"},
        {"VELKOR_METHOD", "Set"},
        {"VELKOR_VALUE", "3"},
        {"VELKOR_CLIENT_ADDRESS", "192.0.2.7"},
        {"VELKOR_SUBJECT", "operator@example.com"},
        {"VELKOR_CLIENT_ID", "controller-1"}}},
      {"a Set without authorization: the address alone",
       outputSet("3"),
       "change to TQ4410 \"Studio A\" (device 0d5e4f2a-6b1c-4d3e-9f8a-7b6c5d4e3f2a): root.output outputFormat = 3 "
       "(Set) "
       "by 192.0.2.7, at 2026-12-13T14:03:07.412Z",
       {{"VELKOR_PROPERTY", "outputFormat"},
        {"VELKOR_METHOD", "Set"},
        {"VELKOR_VALUE", "3"},
        {"VELKOR_CLIENT_ADDRESS", "192.0.2.7"}}},
      {"a method of the converter's own",
       {"TQ4410",
        "Studio A",
        "0d5e4f2a-6b1c-4d3e-9f8a-7b6c5d4e3f2a",
        "root.customSlots",
        "",
        "StoreCustom",
        R"({"slot":2})",
        {"192.0.2.7", "", ""}},
       "change to TQ4410 \"Studio A\" (device 0d5e4f2a-6b1c-4d3e-9f8a-7b6c5d4e3f2a): root.customSlots StoreCustom "
       "{\"slot\":2} by 192.0.2.7, at 2026-12-13T14:03:07.412Z",
       {{"VELKOR_METHOD", "StoreCustom"}, {"VELKOR_VALUE", R"({"slot":2})"}, {"VELKOR_CLIENT_ADDRESS", "192.0.2.7"}}},
      // A value is JSON as the endpoint wrote it (ASCII, escaped by JSON's rules): it stays
      // JSON that a script reading the field parses back to what the controller set.
      {"a value whose JSON holds escapes",
       outputSet(R"("main\nout \\ \u00e9")"),
       "change to TQ4410 \"Studio A\" (device 0d5e4f2a-6b1c-4d3e-9f8a-7b6c5d4e3f2a): root.output outputFormat = "
       R"("main\nout \\ \u00e9" (Set) by 192.0.2.7, at 2026-12-13T14:03:07.412Z)",
       {{"VELKOR_PROPERTY", "outputFormat"},
        {"VELKOR_METHOD", "Set"},
        {"VELKOR_VALUE", R"("main\nout \\ \u00e9")"},
        {"VELKOR_CLIENT_ADDRESS", "192.0.2.7"}}},
      // No client chooses what the log says: not in the line, not in a field.
      {"a client's texts with line ends and escapes",
       outputSet("\"a\nvelkor-node: FORGED\"", {"192.0.2.7", "eve\r\n\x1b[2J", "c\xc2\x85x"}),
       "change to TQ4410 \"Studio A\" (device 0d5e4f2a-6b1c-4d3e-9f8a-7b6c5d4e3f2a): root.output outputFormat = "
       "\"a\\nvelkor-node: FORGED\" (Set) by 192.0.2.7, subject eve\\r\\n\\x1b[2J, client c\\u0085x, at "
       "2026-12-13T14:03:07.412Z",
       {{"VELKOR_PROPERTY", "outputFormat"},
        {"VELKOR_METHOD", "Set"},
        {"VELKOR_VALUE", "\"a\\nvelkor-node: FORGED\""},
        {"VELKOR_CLIENT_ADDRESS", "192.0.2.7"},
        {"VELKOR_SUBJECT", "eve\\r\\n\\x1b[2J"},
        {"VELKOR_CLIENT_ID", "c\\u0085x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ChangeEntry> entries;
    Windows windows;
    {
      ChangeLog log([&](const ChangeEntry& entry) { entries.push_back(entry); }, windows.schedule(),
                    [] { return kAt; });
      log.record(c.change);
      ASSERT_EQ(entries.size(), 1u) << "written at once";
    }
    EXPECT_EQ(entries.size(), 1u) << "written once";
    EXPECT_EQ(entries[0].message, c.line);
    std::map<std::string, std::string> expected = c.fields;
    expected.insert({{"VELKOR_CHANGE", "1"},
                     {"VELKOR_CONVERTER_MODEL", "TQ4410"},
                     {"VELKOR_CONVERTER_NAME", "Studio A"},
                     {"VELKOR_DEVICE_ID", "0d5e4f2a-6b1c-4d3e-9f8a-7b6c5d4e3f2a"},
                     {"VELKOR_ROLE_PATH", c.change.rolePath},
                     {"VELKOR_CHANGE_TIME", "2026-12-13T14:03:07.412Z"},
                     {"VELKOR_CHANGES", "1"}});
    EXPECT_EQ(fieldsOf(entries[0]), expected);
  }
}

// A flood: a thousand Sets of one property in each of five windows, and in the first a
// burst of changes to more properties than may wait. Every window takes at most its
// entries and one line for those not itemised; every change is accounted for; the
// flooded property's last value is on record; and a calm log keeps no timer.
TEST(ChangeLogTest, AFloodStaysWithinTheBoundAndAccountsForEveryChange) {
  std::vector<std::vector<ChangeEntry>> byWindow(1);
  Windows windows;
  std::uint64_t sent = 0;
  {
    ChangeLog log([&](const ChangeEntry& entry) { byWindow.back().push_back(entry); }, windows.schedule());
    constexpr int kFloodWindows = 5;
    constexpr int kSetsPerWindow = 1000;
    constexpr std::size_t kBurst = ChangeLog::kMaxWaiting + 100;
    for (std::size_t i = 0; i < kBurst; ++i, ++sent)
      log.record(outputSet("1", {"198.51.100." + std::to_string(i % 250), "", "client-" + std::to_string(i)}));
    for (int window = 0; window < kFloodWindows; ++window) {
      for (int i = 0; i < kSetsPerWindow; ++i, ++sent)
        log.record(outputSet(std::to_string(window * kSetsPerWindow + i)));
      byWindow.emplace_back();
      ASSERT_TRUE(windows.end());
    }
    for (int calm = 0; windows.end(); ++calm) {
      ASSERT_LT(calm, 100) << "the log never calms down";
      byWindow.emplace_back();
    }
  }
  std::uint64_t accounted = 0;
  std::optional<std::string> lastFlooded;
  std::size_t floodedLines = 0;
  for (std::size_t window = 0; window < byWindow.size(); ++window) {
    // The last "window" holds what the log wrote as it went.
    EXPECT_LE(byWindow[window].size(), ChangeLog::kEntriesPerWindow + 1) << "window " << window;
    for (const ChangeEntry& entry : byWindow[window]) {
      const auto fields = fieldsOf(entry);
      EXPECT_EQ(fields.at("VELKOR_CHANGE"), "1");
      if (fields.contains("VELKOR_CHANGES_NOT_ITEMISED")) {
        accounted += std::stoull(fields.at("VELKOR_CHANGES_NOT_ITEMISED"));
        continue;
      }
      accounted += std::stoull(fields.at("VELKOR_CHANGES"));
      if (fields.at("VELKOR_CLIENT_ADDRESS") == "192.0.2.7") {
        lastFlooded = fields.at("VELKOR_VALUE");
        ++floodedLines;
      }
    }
  }
  EXPECT_EQ(accounted, sent);
  EXPECT_EQ(lastFlooded, "4999");
  // At most one line a window for a property flooded by one controller (its first Set
  // waits behind the burst in the first window).
  EXPECT_LE(floodedLines, byWindow.size());
  EXPECT_FALSE(windows.next);
}

TEST(ChangeLogTest, WhatIsFoldedSaysSoAndGoesOutWhenTheWindowEnds) {
  std::vector<ChangeEntry> entries;
  Windows windows;
  ChangeLog log([&](const ChangeEntry& entry) { entries.push_back(entry); }, windows.schedule(), [] { return kAt; });
  for (const char* value : {"1", "2", "3"}) log.record(outputSet(value));
  log.record(outputSet("5", {"192.0.2.8", "", ""}));  // another author: an entry of its own
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(fieldsOf(entries[0]).at("VELKOR_VALUE"), "1");
  EXPECT_EQ(fieldsOf(entries[1]).at("VELKOR_CLIENT_ADDRESS"), "192.0.2.8");
  ASSERT_TRUE(windows.end());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(fieldsOf(entries[2]).at("VELKOR_VALUE"), "3");
  EXPECT_EQ(fieldsOf(entries[2]).at("VELKOR_CHANGES"), "2");
  EXPECT_NE(entries[2].message.find("; the last of 2 changes to it since its previous line"), std::string::npos)
      << entries[2].message;
  // Quiet for a window, then a change is written at once again.
  ASSERT_TRUE(windows.end());
  EXPECT_FALSE(windows.end());
  log.record(outputSet("4"));
  EXPECT_EQ(entries.size(), 4u);
}

TEST(ChangeLogTest, AStopWritesWhatStillWaits) {
  std::vector<ChangeEntry> entries;
  Windows windows;
  {
    ChangeLog log([&](const ChangeEntry& entry) { entries.push_back(entry); }, windows.schedule());
    log.record(outputSet("1"));
    log.record(outputSet("2"));
    EXPECT_EQ(entries.size(), 1u);
  }
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(fieldsOf(entries[1]).at("VELKOR_VALUE"), "2");
}

// JOURNAL_STREAM as systemd sets it for a service whose standard error is the journal:
// only standard error's own device and inode count.
TEST(ChangeJournalTest, StandardErrorIsTheJournalOnlyWhenItIsTheStreamSystemdNamed) {
  struct stat status {};
  ASSERT_EQ(fstat(STDERR_FILENO, &status), 0);
  const char* before = std::getenv("JOURNAL_STREAM");
  const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
  const std::string device = std::to_string(status.st_dev);
  const std::string inode = std::to_string(status.st_ino);
  const struct {
    std::optional<std::string> value;
    bool journal;
  } cases[] = {
      {device + ":" + inode, true},
      {device + ":" + std::to_string(status.st_ino + 1), false},  // inherited, standard error elsewhere
      {std::nullopt, false},
      {"", false},
      {device, false},
      {device + ":" + inode + "x", false},
      {":" + inode, false},
  };
  for (const auto& c : cases) {
    if (c.value)
      ASSERT_EQ(setenv("JOURNAL_STREAM", c.value->c_str(), 1), 0);
    else
      ASSERT_EQ(unsetenv("JOURNAL_STREAM"), 0);
    EXPECT_EQ(stderrIsJournal(), c.journal) << c.value.value_or("(unset)");
  }
  if (kept)
    setenv("JOURNAL_STREAM", kept->c_str(), 1);
  else
    unsetenv("JOURNAL_STREAM");
}

}  // namespace
}  // namespace velkor::node::events
