#pragma once
// What the upgrade steps do to files beside the database (the support key moved into its file, the old map
// folders removed, the queued registration requests rewritten) cannot be part of the chain's transaction. So
// that an upgrade ended between its commit and that work loses nothing, the work is owed from before the commit
// until it is done, as the rides' owed work is: a note in Documents held by the process ("upgrade-owed-PID-N"),
// the files that take their places staged beside it ("upgrade-owed-PID-N.NAME"), so that the work after the
// commit is renames and removals only, each safe to do again. The note names the database file it belongs to
// and the version its commit makes it: the next command that owns the home finishes the work when that file is
// the home's database at that version, and else removes the note and what is staged (an upgrade undone, or a
// copy upgraded beside the home and never placed).

#include <cstdint>
#include <functional>
#include <string>

namespace kelvo {

// Whether an upgrade may change the home's files: not while the home is left as found (a copy in memory).
bool SQLUpgradeFileWorkAllowed();
// Stages `text` to take the place of `name` in Documents once the upgrade is in. Raises when it cannot be
// written: a disk without room for it fails the upgrade, as a statement would.
void SQLUpgradeStageFile(const std::string& name, const std::string& text);
// Owes the removal of the folder at `pathInHome` (relative to the home) once the upgrade is in.
void SQLUpgradeOweRemoval(const std::string& pathInHome);

// Writes the note whole, before the chain's commit makes the database file `version`; raises when it cannot.
// Nothing is written when no step owes file work.
void SQLUpgradeOweFileWork(std::int32_t version);
// Done after the commit (unless held), or dropped with what was staged when the chain fails.
void SQLUpgradeRunFileWork();
void SQLUpgradeDiscardFileWork();
// What upgrades that ended before their file work was done left in the home: the work of one whose commit is in
// the home's database, open now, is done, and the rest removed; the notes of the home's database wait while it
// is not open (whether its commit is in is read from it).
void SQLUpgradeFinishOwedFileWork();

// Tests: asked before each file-system call of the work owed (`path`, what it acts on); false ends the work
// there, as a process ended at that moment would leave it. Cleared with an empty function.
void SQLUpgradeSetFileCallHook(std::function<bool(const std::string& path)> hook);

}  // namespace kelvo
