#pragma once
// Where the change log's entries go: into the journal with their own fields when the node
// runs as a systemd service whose standard error is the journal, so that
// `journalctl -u velkor-node VELKOR_CHANGE=1` lists them; anywhere else, a line on
// standard error like the node's other notes.

#include <functional>
#include <string>

#include "ChangeLog.h"

namespace velkor::node::events {

// Whether standard error is a journal stream. systemd tells a service whose standard error
// it connected to the journal that stream's device and inode in JOURNAL_STREAM ("dev:ino");
// they must be standard error's own, since a program started from such a service, its
// standard error sent elsewhere, inherits the variable but not the stream.
bool stderrIsJournal();

// The journal when standard error is one, else `note`'s line.
ChangeLog::Sink changeSink(std::function<void(const std::string&)> note);

}  // namespace velkor::node::events
