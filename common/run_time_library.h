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

}  // namespace zorv
