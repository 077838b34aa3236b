// What the XML readers throw for bytes that are not a well-formed document.
#pragma once

#include <stdexcept>

namespace zorv::signing {

struct XmlReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace zorv::signing
