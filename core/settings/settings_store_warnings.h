// What a settings reader could not read, reported as one warning line: a
// damaged store never ends a job, the readable values load and the rest
// keep their values.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

class StoreWarnings {
 public:
  void value(std::string_view name, std::string_view problem);
  void unreadableLines(int count);
  void damaged(std::string_view what);
  bool any() const { return !text_.empty(); }
  // "Warning: <where>: ..." at code 2, when there is anything to say.
  void log(const Process& rt, const std::string& where) const;

 private:
  std::string text_;
};

}  // namespace zorv
