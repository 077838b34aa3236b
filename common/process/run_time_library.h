// Libraries most jobs never call, loaded when one first needs them. Every
// library a program links costs each start the loader's symbol look-ups,
// whether the job uses it or not; a library opened here costs only the jobs
// that call into it. Each user keeps a table of the functions it calls,
// filled once, and reports a clear error when the library is missing.
#pragma once

namespace zorv {

class RunTimeLibrary {
 public:
  // Opens the library (a file name such as "libcups.so.2"). It stays loaded
  // for the life of the process, like a linked one: the function tables
  // filled from it are kept.
  explicit RunTimeLibrary(const char* fileName);

  bool Loaded() const { return handle_ != nullptr; }

  // Points `function` at the library's function of that name; one that is
  // missing leaves the library incomplete.
  template <class Function>
  void Resolve(Function*& function, const char* name) {
    function = reinterpret_cast<Function*>(Symbol(name));
    complete_ = complete_ && function != nullptr;
  }

  // Loaded, and every function asked for was found.
  bool Complete() const { return Loaded() && complete_; }

 private:
  void* Symbol(const char* name) const;

  void* handle_ = nullptr;
  bool complete_ = true;
};

// A member of a library's function table, named and typed as the library
// declares the function: `struct XLibrary { X_FUNCTIONS(ZORV_TABLE_FUNCTION) };`.
#define ZORV_TABLE_FUNCTION(name) decltype(&::name) name = nullptr;
// Fills one member inside the `resolve` given to LoadFunctionTable, whose
// parameters are named `library` and `table`.
#define ZORV_RESOLVE_FUNCTION(name) library.Resolve(table.name, #name);

// Opens the library and fills `table` with `resolve(library, table)`; false
// when the library cannot be opened or lacks a function.
template <class Table, class ResolveAll>
bool LoadFunctionTable(const char* fileName, Table& table, ResolveAll resolve) {
  RunTimeLibrary library(fileName);
  if (!library.Loaded()) return false;
  resolve(library, table);
  return library.Complete();
}

// The table that a library of our own returns from its one exported
// function, `entry`; nullptr when it cannot be loaded. Found beside the
// program, through its own library path.
template <class Table>
const Table* LoadModuleTable(const char* fileName, const char* entry) {
  RunTimeLibrary library(fileName);
  const Table* (*table)() = nullptr;
  library.Resolve(table, entry);
  return library.Complete() ? table() : nullptr;
}

// The table of a library loaded on the first call and kept for the life of
// the process; nullptr when it cannot be loaded.
template <class Table, bool (*Load)(const char*, Table&)>
const Table* LoadOnce(const char* fileName) {
  static Table table;
  static const Table* const loaded = Load(fileName, table) ? &table : nullptr;
  return loaded;
}

}  // namespace zorv
