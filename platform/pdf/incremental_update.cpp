#include "platform/pdf/incremental_update.h"


namespace zorv::pdf {

std::string References::Of(QPDFObjGen id) const {
  if (Keep) return std::to_string(id.getObj()) + " " + std::to_string(id.getGen()) + " R";
  auto n = Numbers.find(id);
  return n == Numbers.end() ? "null" : std::to_string(n->second) + " 0 R";
}

void WriteValue(std::string& out, QPDFObjectHandle h, const References& numbers) {
  if (h.isIndirect()) out += numbers.Of(h.getObjGen());
  else WriteContents(out, h, numbers);
}

void WriteContents(std::string& out, QPDFObjectHandle h, const References& numbers) {
  if (h.isArray()) {
    out += "[";
    for (int i = 0; i < h.getArrayNItems(); ++i) {
      out += ' ';
      WriteValue(out, h.getArrayItem(i), numbers);
    }
    out += " ]";
  } else if (h.isDictionary()) {
    out += "<<";
    for (const std::string& key : h.getKeys()) {
      out += ' ' + QPDFObjectHandle::newName(key).unparse() + ' ';
      WriteValue(out, h.getKey(key), numbers);
    }
    out += " >>";
  } else {
    out += h.unparseResolved();
  }
}

std::string Unparsed(QPDFObjectHandle h) { return h.isIndirect() ? h.unparse() : h.unparseResolved(); }

}  // namespace zorv::pdf
