// Native failures as Python exceptions. The message carries the native text
// and the module and line that raised it.
#include "Support.h"

#include <kellib/Kel/KelExceptions.h>

namespace kellib_python {

void BindKel(py::module_& m) {
  (void)m;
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
