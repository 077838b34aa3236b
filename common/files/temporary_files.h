// Files written whole are written beside their target first, under a name
// that says which process wrote them ("<target>.zorv<pid>.tmp"), and renamed
// over the target when complete. A process killed during such a write leaves
// its temporary behind; the next writer of the target removes it.
#pragma once

#include <string>

namespace zorv {

// "<target>.zorv<pid of this process>.tmp".
std::string TemporaryBeside(const std::string& target);

// Removes the temporaries beside `target` whose writing process has ended.
// Those of processes still running stay. The number removed.
int RemoveStaleTemporaries(const std::string& target);

}  // namespace zorv
