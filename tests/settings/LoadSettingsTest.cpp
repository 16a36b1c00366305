/*
 * Checks the settings files of the two converter models against virtual converters. It covers a
 * save from one converter loaded into another, loose parsing of hand-written INI text, bad numbers
 * stored by their low byte, the apply mode choosing which block takes the file's items, reading
 * without sending, and failed loads that leave record, converter and log untouched. Each test sets
 * up files with writeText and converters with addConverter and scanAndSelect. It works on the
 * fixture's record and reads what reached a converter with takeFrames or receivedFrames.
 */
#include "SettingsFixture.h"

namespace velkor::test {
namespace {

using Settings = VirtualConverter::Settings;
using LoadSettings = SettingsFixture;

// The eight bytes of the one model A apply frame the converter took.
Settings appliedRunA(const std::vector<std::vector<std::uint8_t>>& frames) {
  // Zeroed first, so a wrong frame count returns all zeros and the caller's compare fails too.
  // EXPECT rather than ASSERT, since gtest's ASSERT needs a void function.
  Settings run{};
  EXPECT_EQ(frames.size(), 1u);
  if (frames.size() == 1) std::copy_n(frames[0].begin() + 19, run.size(), run.begin());
  return run;
}

TEST_F(LoadSettings, WhatOneConverterSavedReachesTheNext) {
  // Each model's query, save and load functions, with its file name and the eight settings to
  // carry across.
  const struct {
    ConverterModel model;
    void (*query)(DeviceRecord&);
    SettingsResult (*save)(const DeviceRecord&, const fs::path&);
    SettingsResult (*load)(DeviceRecord&, const fs::path&);
    const char* file;
    Settings settings;
  } cases[] = {
      {ConverterModel::TQ4410,
       queryStatusA,
       saveSettingsA,
       loadSettingsA,
       kSettingsFileTQ4410,
       {3, 1, 2, 0, 1, 2, 45, 55}},
      {ConverterModel::TQ6630,
       queryStatusB,
       saveSettingsB,
       loadSettingsB,
       kSettingsFileTQ6630,
       {9, 1, 3, 1, 20, 80, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Two converters of one model; only the first is given the settings.
    VirtualConverter& first = addConverter(c.model, std::string("/dev/hidraw-first-") + c.file);
    VirtualConverter& second = addConverter(c.model, std::string("/dev/hidraw-second-") + c.file);
    first.state.settings = c.settings;
    scanAndSelect(static_cast<int>(transport.converters().size()) - 1);
    // The query fills the record from the selected converter, so the save writes that converter's
    // settings.
    c.query(record);
    ASSERT_TRUE(c.save(record, c.file).ok());

    // The record is cleared so that only the file can carry the settings to the second converter.
    record = DeviceRecord{};
    scanAndSelect(static_cast<int>(transport.converters().size()));
    ASSERT_TRUE(c.load(record, c.file).ok());
    // The load sends one frame, and that frame sets the second converter to the saved values.
    EXPECT_EQ(takeFrames(second).size(), 1u);
    EXPECT_EQ(second.state.settings, c.settings);
  }
}

// A hand-edited CRLF file. Sections and keys match without regard to case or surrounding spaces,
// and matched quotes around a value are dropped, as the expectations below show.
TEST_F(LoadSettings, ReadsAFileWrittenOnWindows) {
  writeText("userSettings_tq4410.ini",
            "[page_scale/output]\r\n"
            "  output format =  \"5\"  \r\n"
            "HDMI OUTPUT TYPE='2'\r\n"
            "CVBS Output Type = 1\r\n"
            "CVBS Output Type = 3\r\n"
            "\r\n"
            "[Page_Audio]\r\n"
            "Audio De-Embedding=\"3'\r\n"
            "Audio Embedding=\" 4\"\r\n"
            "[PAGE_OVERLAYS]\r\n"
            "Input Format=1\r\n"
            "Analog De-Embedding=1\r\n"
            "Overlays Enable=2\r\n"
            "Virtical Margin=55\r\n"
            "[Page_Overlays]\r\n"
            "Virtical Margin=77\r\n"
            "Horiznoal Margin=33\r\n"
            "[Page_Func]\r\n"
            "Configuration=0\r\n");
  // Every field the file leaves out reads as 0.
  std::fill_n(blockBytes(record.statusA), sizeof(StatusBlockA), 99);
  // With every block byte at 99, each field the load sets shows up. firmwareHigh and spare21 keep
  // their values, which shows that fields outside the settings are left alone.
  record.statusA.firmwareHigh = 2;
  record.pendingA.outputFormat = 7;

  // Loads from the default file, the one just written.
  ASSERT_TRUE(loadSettingsA(record).ok());
  const StatusBlockA& s = record.statusA;
  EXPECT_EQ(s.outputFormat, 5);
  EXPECT_EQ(s.hdmiColorSpace, 2);
  EXPECT_EQ(s.avOutputType, 1) << "the first of two copies counts";
  EXPECT_EQ(s.deembedPair, 0) << "quotes that do not match stay, so no number";
  EXPECT_EQ(s.embedSource, 4);
  // Input Format and Analog De-Embedding fill overlay items 0 and 5; the rest read as 0.
  EXPECT_EQ(std::vector<int>(s.overlayItems, s.overlayItems + 6), (std::vector<int>{1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(s.overlaysEnable, 2);
  EXPECT_EQ(s.verticalMargin, 55) << "the first of two sections counts";
  EXPECT_EQ(s.horizontalMargin, 0) << "Windows reads the first copy of a section only";
  EXPECT_EQ(s.firmwareHigh, 2) << "not a settings field";
  EXPECT_EQ(s.spare21, 99);
  // Configuration=0 sets mode 0, whose items go to the status block, so the pending value 7 stays.
  EXPECT_EQ(record.applyModeA, 0);
  EXPECT_EQ(record.pendingA.outputFormat, 7);
}

// Values are read as a leading integer and stored as their low byte. For example, -1 gives 255,
// 300 gives 44 (300 − 256), and "+40" gives 40.
TEST_F(LoadSettings, BadValuesKeepTheirLowByte) {
  writeText("userSettings_tq6630.ini",
            "[Page_Scale/Output]\n"
            "Output Format=-1\n"
            "Output Source From=300\n"
            "Audio Source From=abc\n"
            "[Page_Overlays]\n"
            "Overlays Enable=2 (delayed)\n"
            "Virtical Margin=12345678\n"
            "Horiznoal Margin=+40\n"
            "Mirror Image=\n"
            "[Page_Func]\n"
            "Configuration=0x1\n");
  record.statusB.screenFreeze = 1;
  ASSERT_TRUE(loadSettingsB(record).ok());
  EXPECT_EQ(settableRun(record.statusB), (Settings{255, 44, 0, 2, 135, 40, 0, 0}));
  // Configuration=0x1 reads as 0, because the number ends at the x.
  EXPECT_EQ(record.applyModeB, 0);
}

// The file's mode takes over first, and its items go to the block of that mode, the
// one the apply sends: whatever the mode at the press, the converter gets the file's
// settings, and the other block is left alone.
TEST_F(LoadSettings, TheFilesItemsGoToTheBlockOfItsModeAndAreSent) {
  VirtualConverter& converter = addConverter(ConverterModel::TQ4410, "/dev/hidraw0");
  scanAndSelect();
  // The blocks' settable runs start as all 1s and all 2s, so a run sent from the wrong block would
  // show them instead of fileRun.
  const Settings statusRun{1, 1, 1, 1, 1, 1, 1, 1};
  const Settings pendingRun{2, 2, 2, 2, 2, 2, 2, 2};
  // Output format 9; every other setting the file lacks reads as 0.
  const Settings fileRun{9, 0, 0, 0, 0, 0, 0, 0};
  const struct {
    std::uint8_t modeAtPress;
    const char* fileMode;
    std::uint8_t modeAfter;
    bool fillsPending;
  } cases[] = {
      {kAutoApply, "1", 1, true},
      {kManualApply, "0", 0, false},
      {kManualApply, "1", 1, true},
      {kAutoApply, "0", 0, false},
      {kAutoApply, "2", 2, true},  // not a choice of the page, still Manual Apply
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileMode);
    writeText("userSettings_tq4410.ini",
              "[Page_Scale/Output]\nOutput Format=9\n[Page_Overlays]\nInput Format=1\nAnalog De-Embedding=1\n"
              "[Page_Func]\nConfiguration=" +
                  std::string(c.fileMode) + "\n");
    // Each case resets both blocks and sets the mode at the press before loading.
    record.applyModeA = c.modeAtPress;
    record.statusA = {};
    record.pendingA = {};
    std::copy(statusRun.begin(), statusRun.end(), blockBytes(record.statusA) + StatusBlockA::kSettableFirst);
    std::copy(pendingRun.begin(), pendingRun.end(), blockBytes(record.pendingA) + StatusBlockA::kSettableFirst);

    ASSERT_TRUE(loadSettingsA(record).ok());
    EXPECT_EQ(record.applyModeA, c.modeAfter);
    // The frame always carries the file's run, whichever block took it.
    EXPECT_EQ(appliedRunA(takeFrames(converter)), fileRun);
    // The overlay item flags are not sent nor reported, so they show where the file went.
    const StatusBlockA& filled = c.fillsPending ? record.pendingA : record.statusA;
    const StatusBlockA& other = c.fillsPending ? record.statusA : record.pendingA;
    EXPECT_EQ(filled.overlayItems[0], 1);
    EXPECT_EQ(filled.overlayItems[5], 1);
    EXPECT_EQ(other.overlayItems[0], 0);
    if (c.fillsPending) {
      EXPECT_EQ(record.pendingA.outputFormat, 9);
    }
  }
}

// Reading is the load without its apply; it names what the file lacks, and refuses the
// other model's file, which would otherwise read as zeros where the models differ.
TEST_F(LoadSettings, ReadingSendsNothingAndNamesWhatTheFileLacks) {
  VirtualConverter& converter = addConverter(ConverterModel::TQ6630, "/dev/hidraw0");
  scanAndSelect();
  record.statusB.outputFormat = 6;
  ASSERT_TRUE(saveSettingsB(record, "show.ini").ok());
  record.statusB = {};

  // The file saved from the B record reads back as B, with nothing missing.
  const SettingsRead asB = readSettingsB(record, "show.ini");
  ASSERT_TRUE(asB.result.ok());
  EXPECT_TRUE(asB.missing.empty());
  EXPECT_EQ(record.statusB.outputFormat, 6);

  // A snapshot of the settings, so the refused read can be shown to change nothing.
  DeviceRecord before;
  copySettings(before, record);
  const SettingsRead asA = readSettingsA(record, "show.ini");
  EXPECT_EQ(asA.result.outcome, SettingsOutcome::NotSettingsFile);
  EXPECT_EQ(asA.result.message(), "The file show.ini is no TQ4410 settings file: it is a TQ6630 settings file.");
  EXPECT_TRUE(sameSettings(record, before));

  // A file with only Output Format and Virtical Margin; every other A item is named missing, as
  // section/key.
  writeText("part.ini", "[Page_Scale/Output]\nOutput Format=3\n[Page_Overlays]\nVirtical Margin=9\n");
  const SettingsRead part = readSettingsA(record, "part.ini");
  ASSERT_TRUE(part.result.ok());
  std::vector<std::string> missing;
  for (const SettingsItem* item : part.missing) missing.push_back(std::string(item->section) + "/" + item->key);
  EXPECT_EQ(missing,
            (std::vector<std::string>{"Page_Scale/Output/HDMI Output Type", "Page_Scale/Output/CVBS Output Type",
                                      "Page_Audio/Audio De-Embedding", "Page_Audio/Audio Embedding",
                                      "Page_Overlays/Input Format", "Page_Overlays/Output Format",
                                      "Page_Overlays/AES/EBU Embedding", "Page_Overlays/AES/EBU De-Embedding",
                                      "Page_Overlays/Analog Embedding", "Page_Overlays/Analog De-Embedding",
                                      "Page_Overlays/Overlays Enable", "Page_Overlays/Horiznoal Margin"}));
  // No read, complete or partial, sends a frame.
  EXPECT_TRUE(converter.receivedFrames().empty());
  EXPECT_EQ(readSettingsA(record, "absent.ini").result.outcome, SettingsOutcome::FileNotFound);
}

TEST_F(LoadSettings, AMissingOrUnreadableFileChangesAndSendsNothing) {
  VirtualConverter& converter = addConverter(ConverterModel::TQ6630, "/dev/hidraw0");
  scanAndSelect();
  record.applyModeA = kManualApply;
  record.applyModeB = kManualApply;
  record.pendingA.outputFormat = 4;
  record.statusB.outputFormat = 5;
  record.pendingB.verticalMargin = 60;
  DeviceRecord before;
  copySettings(before, record);
  // The log is cleared so the check at the end sees only what the failing loads logged.
  log.clear();

  // A directory under the B file name makes the default B load fail with CannotRead rather than
  // FileNotFound.
  fs::create_directory("userSettings_tq6630.ini");
  const struct {
    SettingsResult (*load)(DeviceRecord&, const fs::path&);
    fs::path file;
    SettingsOutcome outcome;
    std::string message;
  } cases[] = {
      {loadSettingsA, kSettingsFileTQ4410, SettingsOutcome::FileNotFound,
       "The settings file userSettings_tq4410.ini does not exist."},
      {loadSettingsB, "elsewhere/userSettings_tq6630.ini", SettingsOutcome::FileNotFound,
       "The settings file elsewhere/userSettings_tq6630.ini does not exist."},
      {loadSettingsB, kSettingsFileTQ6630, SettingsOutcome::CannotRead,
       "The settings file userSettings_tq6630.ini cannot be read: it is a directory, not a file."},
  };
  for (const auto& c : cases) {
    const SettingsResult result = c.load(record, c.file);
    EXPECT_EQ(result.outcome, c.outcome) << c.file;
    EXPECT_EQ(result.message(), c.message);
  }
  // Each failed load leaves the record's settings, the converter and the log untouched.
  EXPECT_TRUE(sameSettings(record, before));
  EXPECT_TRUE(converter.receivedFrames().empty());
  EXPECT_EQ(log.text(), "");
}

}  // namespace
}  // namespace velkor::test
