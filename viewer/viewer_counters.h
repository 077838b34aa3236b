// The viewer's channel counters: what each job record's code counts on.
#pragma once

namespace zorv {

struct ViewerCounters {
  int Email = 0, Print = 0, Sms = 0, Archive = 0, Fax = 0, Xml = 0, Scan = 0, Error = 0, Sync = 0, Voice = 0;
  // Adds the record of `code`; a code that is no number counts as an error.
  void Count(int code);
};

}  // namespace zorv
