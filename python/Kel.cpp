// Native failures as Python exceptions. The message carries the native text
// and the module and line that raised it.
#include "Support.h"

#include <kellib/Kel/KelExceptions.h>
#include <kellib/datastruct/Array.h>

namespace kellib_python {

void BindKel(py::module_& m) {
  // Hooks for the test suite only: make array storage requests fail, and
  // reach a native raise point directly.
  py::module_ testing = m.def_submodule("_testing", "Test hooks; not part of the API.");
  testing.def(
      "fail_allocations_after",
      [](unsigned succeeding) { KelLib::ArrayAllocator::FailAfter(succeeding); },
      py::arg("succeeding"),
      "Let `succeeding` array storage requests succeed and fail the next one (once).");
  testing.def("reset_allocations", &KelLib::ArrayAllocator::ResetFailure);
  testing.def("check_divisor", &KelLib::CheckDivisor, py::arg("divisor"));
  py::register_exception_translator([](std::exception_ptr p) {
    if (!p) return;
    try {
      std::rethrow_exception(p);
    } catch (const KelLib::KelExpDivZero& e) {
      PyErr_SetString(PyExc_ZeroDivisionError, FailureText(e, "division by zero").c_str());
    } catch (const KelLib::KelExpNoMem& e) {
      PyErr_SetString(PyExc_MemoryError, FailureText(e, e.Description()).c_str());
    } catch (const KelLib::KelExpRange& e) {
      PyErr_SetString(PyExc_ValueError, FailureText(e, "value out of range").c_str());
    } catch (const KelLib::KelExpBase& e) {
      PyErr_SetString(PyExc_RuntimeError, FailureText(e, "kellib internal error").c_str());
    }
  });
}

}  // namespace kellib_python
