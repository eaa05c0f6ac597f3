#pragma once
// A transaction for a live ride's press of Stop or Continue, which reads the database as well as writing it,
// while another process may hold the database (SQLStatement::setKeepBusyWrites).

namespace kelvo {

// While keeping busy writes: begins a transaction (ended by SQLStatement::commit) that holds the database
// against other processes' writes from its first moment, so that neither its reads nor its writes find the
// database taken half-way; the kept writes go in first, or it joins their transaction. False, with nothing
// begun, when another process holds the database now. Without keeping, or inside a transaction, as
// SQLStatement::beginTransaction.
bool SQLBeginHeldTransaction();

}  // namespace kelvo
