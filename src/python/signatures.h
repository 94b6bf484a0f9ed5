#pragma once

// Argument and result types that give the signatures of help() and the
// docstrings their names; the bindings do the conversions themselves.
#include <pybind11/pybind11.h>

#include <string>
#include <utility>

namespace exameval::python {

// A period table: any int32 buffer or sequence of ints (see Int32Vector).
struct TableArgument {
  pybind11::handle object;
};
// Period tables: a 2-D int32 buffer or a sequence of tables (see Int32Rows).
struct TablesArgument {
  pybind11::handle object;
};
// A cost or a delta: any pair of ints.
struct CostArgument {
  pybind11::handle object;
};
// A path as str or os.PathLike[str], as the C++ API takes it.
struct PathArgument {
  std::string text;
};
// An array handed back: numpy.ndarray, or array.array without numpy.
struct ArrayResult {
  pybind11::object object;
};

}  // namespace exameval::python

namespace pybind11::detail {

template <>
struct type_caster<exameval::python::TableArgument> {
  PYBIND11_TYPE_CASTER(exameval::python::TableArgument,
                       const_name("numpy.ndarray[int32] | array.array | Sequence[int]"));
  bool load(handle source, bool /*convert*/) {
    value.object = source;
    return true;
  }
};

template <>
struct type_caster<exameval::python::TablesArgument> {
  PYBIND11_TYPE_CASTER(exameval::python::TablesArgument,
                       const_name("numpy.ndarray[int32] | Sequence[Sequence[int]]"));
  bool load(handle source, bool /*convert*/) {
    value.object = source;
    return true;
  }
};

template <>
struct type_caster<exameval::python::CostArgument> {
  PYBIND11_TYPE_CASTER(exameval::python::CostArgument, const_name("exameval.Cost"));
  bool load(handle source, bool /*convert*/) {
    value.object = source;
    return true;
  }
};

template <>
struct type_caster<exameval::python::PathArgument> {
  PYBIND11_TYPE_CASTER(exameval::python::PathArgument, const_name("str | os.PathLike[str]"));
  // Anything else fails the call with pybind11's TypeError, which shows the signature.
  bool load(handle source, bool /*convert*/);
};

template <>
struct type_caster<exameval::python::ArrayResult> {
  PYBIND11_TYPE_CASTER(exameval::python::ArrayResult, const_name("numpy.ndarray | array.array"));
  static bool load(handle /*source*/, bool /*convert*/) { return false; }
  static handle cast(exameval::python::ArrayResult result, return_value_policy /*policy*/,
                     handle /*parent*/) {
    return result.object.release();
  }
};

}  // namespace pybind11::detail
