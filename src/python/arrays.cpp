/*
 * Carries numbers between Python objects and C++ spans. An input is borrowed from its int32 buffer
 * when the layout allows and copied otherwise, so a span points either into memory held through a
 * buffer_info or into a vector of the same object, and is valid only as long as that object.
 * Results go back as numpy arrays or, when numpy cannot be imported, as array.array objects filled
 * through the buffer protocol.
 */
#include "python/arrays.h"

#include <pybind11/numpy.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace exameval::python {

namespace {

// Strips one prefix that means native byte order, then compares the rest. On a little-endian
// machine "<i" becomes "i" and passes, while ">i" keeps its prefix and is refused. The item size
// is tested too because "l" has 8 bytes on some platforms.
bool isInt32(const py::buffer_info& info) {
  std::string_view format = info.format;
  const bool little = std::endian::native == std::endian::little;
  if (!format.empty() && (format[0] == '@' || format[0] == '=' || (little && format[0] == '<'))) {
    format.remove_prefix(1);
  }
  return info.itemsize == 4 && (format == "i" || format == "l");
}

// Items read in place must be aligned as int32 (numpy allows unaligned views).
bool aligned(const char* item) {
  return std::bit_cast<std::uintptr_t>(item) % alignof(std::int32_t) == 0;
}

// The pointer must have passed aligned before it is read through this type.
const std::int32_t* int32At(const char* item) {
  return static_cast<const std::int32_t*>(static_cast<const void*>(item));
}

std::string typeName(py::handle object) {
  return py::str(py::type::handle_of(object).attr("__name__"));
}

// The buffer of source when it has one of int32 items, checked for its shape.
std::optional<py::buffer_info> int32Buffer(py::handle source, const std::string& name,
                                           py::ssize_t ndim) {
  // Only an object without a buffer goes on to the sequence path. One with a buffer of doubles
  // raises TypeError here and is not converted item by item.
  if (!PyObject_CheckBuffer(source.ptr())) return std::nullopt;
  py::buffer_info info = py::reinterpret_borrow<py::buffer>(source).request();
  if (!isInt32(info)) {
    throw py::type_error(name + ": expected int32 items, found a buffer of format '" + info.format +
                         "' (use numpy.int32 or array.array('i'))");
  }
  if (info.ndim != ndim) {
    throw py::value_error(name + ": expected " + std::to_string(ndim) +
                          (ndim == 1 ? " dimension" : " dimensions") + ", found " +
                          std::to_string(info.ndim));
  }
  return info;
}

// Copies a strided int32 row (start is null only for an empty buffer).
void copyRow(const char* start, py::ssize_t length, py::ssize_t stride,
             std::vector<std::int32_t>& out) {
  if (start == nullptr) return;
  for (py::ssize_t i = 0; i < length; ++i) {
    std::int32_t value = 0;
    // memcpy because the item may be unaligned; the stride may also be negative, as in a reversed
    // view.
    std::memcpy(&value, start + i * stride, sizeof value);
    out.push_back(value);
  }
}

std::vector<std::int32_t> copySequence(py::handle source, const std::string& name) {
  // A str counts as a sequence for CPython, so it is refused by name.
  if (PyUnicode_Check(source.ptr()) || !PySequence_Check(source.ptr())) {
    throw py::type_error(name + ": expected an int32 buffer or a sequence of ints, found " +
                         typeName(source));
  }
  const py::object items =
      py::reinterpret_steal<py::object>(PySequence_Fast(source.ptr(), "expected a sequence"));
  if (!items) throw py::error_already_set();
  const py::ssize_t size = PySequence_Fast_GET_SIZE(items.ptr());
  PyObject** item = PySequence_Fast_ITEMS(items.ptr());
  std::vector<std::int32_t> values;
  values.reserve(static_cast<std::size_t>(size));
  for (py::ssize_t i = 0; i < size; ++i) {
    const auto where = [&] { return name + "[" + std::to_string(i) + "]"; };
    // Takes ints and objects with __index__, but not floats: 3.0 is a TypeError, not 3.
    const py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(item[i]));
    if (!number) {
      PyErr_Clear();
      throw py::type_error(where() + ": expected an int, found " + typeName(item[i]));
    }
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    // For an int beyond 64 bits the conversion returns -1 and sets overflow, so a range test alone
    // would accept it as -1.
    if (overflow != 0 || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
      throw py::value_error(where() + ": " + std::string(py::str(number)) +
                            " does not fit in 32 bits");
    }
    values.push_back(static_cast<std::int32_t>(value));
  }
  return values;
}

// The array.array type code for T. Its item size must equal sizeof(T), since OutArray writes
// through a T pointer into that memory.
template <class T>
constexpr const char* arrayCode() {
  if constexpr (std::is_same_v<T, double>) {
    return "d";
  } else if constexpr (sizeof(T) == 8) {
    return "q";
  } else {
    return "i";
  }
}

}  // namespace

// The outcome of the first call is kept. An import that fails with any Python exception counts as
// no numpy.
bool haveNumpy() {
  static const bool have = [] {
    try {
      py::module_::import("numpy");
      return true;
    } catch (const py::error_already_set&) {
      return false;
    }
  }();
  return have;
}

Int32Vector::Int32Vector(py::handle source, const std::string& name)
    : buffer_(int32Buffer(source, name, 1)) {
  if (!buffer_) {
    copy_ = copySequence(source, name);
    span_ = copy_;
    return;
  }
  const py::ssize_t length = buffer_->shape[0];
  const py::ssize_t stride = buffer_->strides[0];
  const char* start = static_cast<const char*>(buffer_->ptr);
  // With one item or none the stride is never used, so a one-item slice with stride 20 can still
  // be borrowed. Alignment is needed in either case.
  if ((stride == 4 || length <= 1) && aligned(start)) {
    span_ = {int32At(start), static_cast<std::size_t>(length)};
    return;
  }
  copy_.reserve(static_cast<std::size_t>(length));
  copyRow(start, length, stride, copy_);
  span_ = copy_;
  // The copy stands alone, so the export ends here; an array.array, for one, cannot be resized
  // while its buffer is held.
  buffer_.reset();
}

Int32Rows::Int32Rows(py::handle source, const std::string& name)
    : buffer_(int32Buffer(source, name, 2)) {
  if (!buffer_) {
    if (PyUnicode_Check(source.ptr()) || !PySequence_Check(source.ptr())) {
      throw py::type_error(name + ": expected a 2-dimensional int32 buffer or a sequence of " +
                           "period tables, found " + typeName(source));
    }
    const py::sequence rows = py::reinterpret_borrow<py::sequence>(source);
    tables_.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      tables_.emplace_back(rows[i], name + "[" + std::to_string(i) + "]");
      // The span points to the vector's heap memory or the borrowed buffer, not into the
      // Int32Vector object, so moving that object leaves it valid.
      rows_.push_back(tables_.back().span());
    }
    return;
  }
  const py::ssize_t count = buffer_->shape[0];
  const py::ssize_t length = buffer_->shape[1];
  const char* start = static_cast<const char*>(buffer_->ptr);
  // Rows may have gaps between them: every second row of a table 5 wide has row stride 40 and is
  // borrowed. A column-major table with several rows and columns has a larger inner stride and is
  // copied.
  const bool contiguous =
      (buffer_->strides[1] == 4 || length <= 1) && aligned(start) && buffer_->strides[0] % 4 == 0;
  if (!contiguous) {
    copy_.reserve(static_cast<std::size_t>(count * length));
    for (py::ssize_t r = 0; r < count; ++r) {
      copyRow(start + r * buffer_->strides[0], length, buffer_->strides[1], copy_);
    }
  }
  // Row pointers are taken only after copy_ is complete, as its growth could move the items.
  for (py::ssize_t r = 0; r < count; ++r) {
    const std::int32_t* row =
        contiguous ? int32At(start + r * buffer_->strides[0]) : copy_.data() + r * length;
    rows_.emplace_back(row, static_cast<std::size_t>(length));
  }
}

template <class T>
OutArray<T>::OutArray(std::size_t size) {
  // numpy leaves the new array uninitialised while the fallback starts as zeros, so the caller
  // must write every element.
  if (haveNumpy()) {
    py::array_t<T> array(static_cast<py::ssize_t>(size));
    data_ = array.mutable_data();
    array_ = std::move(array);
    return;
  }
  // Repeating a one-item array gives the full length without a Python int per element.
  const py::object one =
      py::module_::import("array").attr("array")(arrayCode<T>(), py::make_tuple(0));
  array_ = py::reinterpret_steal<py::object>(
      PySequence_Repeat(one.ptr(), static_cast<py::ssize_t>(size)));
  if (!array_) throw py::error_already_set();
  // Asks for writable memory. Holding the export also stops array.array from resizing, which keeps
  // data_ valid.
  buffer_ = py::reinterpret_borrow<py::buffer>(array_).request(true);
  data_ = static_cast<T*>(buffer_->ptr);
}

template <class T>
py::object OutArray<T>::release() {
  // Ends the export before the array leaves, or Python could not resize it. Afterwards data() must
  // not be used.
  buffer_.reset();
  return std::move(array_);
}

template <class T>
py::object toArray(std::vector<T>&& values) {
  if (!haveNumpy()) {
    OutArray<T> out(values.size());
    std::copy(values.begin(), values.end(), out.data());
    return out.release();
  }
  // Moving the vector into the capsule keeps its elements where they are.
  const auto size = static_cast<py::ssize_t>(values.size());
  // Read before the move, which leaves values empty.
  const T* data = values.data();
  const py::capsule owner = ownerOf(std::move(values));
  // Passing a base makes pybind11 refer to the data; without one it would copy.
  return py::array_t<T>(size, data, owner);
}

template <class T>
py::object readOnlyView(std::span<const T> values, py::handle owner) {
  if (!haveNumpy()) {
    OutArray<T> out(values.size());
    std::copy(values.begin(), values.end(), out.data());
    return out.release();
  }
  if (values.empty()) return py::array_t<T>(0);
  py::array_t<T> view({static_cast<py::ssize_t>(values.size())},
                      {static_cast<py::ssize_t>(sizeof(T))}, values.data(), owner);
  // The values are const in C++; with the flag cleared, view[0] = 1 raises ValueError in Python.
  py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  return view;
}

// The template bodies stand in this source file, so another element type needs its own line here
// to link.
template class OutArray<std::int32_t>;
template class OutArray<std::int64_t>;
template class OutArray<double>;
template py::object toArray(std::vector<std::int32_t>&&);
template py::object toArray(std::vector<std::int64_t>&&);
template py::object readOnlyView(std::span<const std::int32_t>, py::handle);
template py::object readOnlyView(std::span<const std::int64_t>, py::handle);

}  // namespace exameval::python
