#pragma once

// Arrays across the boundary: int32 tables borrowed from any Python buffer
// without a copy (or copied from a sequence), and arrays handed back as numpy
// arrays when numpy can be imported, as array.array otherwise.
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace exameval::python {

namespace py = pybind11;

// Whether numpy can be imported; asked once.
bool haveNumpy();

// A 1-D int32 table from a Python object: the object's own memory when it
// exposes a C-contiguous int32 buffer, else a copy of its items. TypeError for
// another item type, ValueError for another shape or an item beyond 32 bits;
// name is the argument's name in those messages.
class Int32Vector {
 public:
  Int32Vector(py::handle source, const std::string& name);
  std::span<const std::int32_t> span() const { return span_; }
  std::size_t size() const { return span_.size(); }

 private:
  std::optional<py::buffer_info> buffer_;  // held while the memory is borrowed
  std::vector<std::int32_t> copy_;
  std::span<const std::int32_t> span_;
};

// The rows of a 2-D int32 buffer (borrowed when each row is contiguous) or of a
// sequence of 1-D tables, whose lengths may then differ.
class Int32Rows {
 public:
  Int32Rows(py::handle source, const std::string& name);
  const std::vector<std::span<const std::int32_t>>& rows() const { return rows_; }

 private:
  std::optional<py::buffer_info> buffer_;
  std::vector<Int32Vector> tables_;
  std::vector<std::int32_t> copy_;
  std::vector<std::span<const std::int32_t>> rows_;
};

// A fresh 1-D array of int32_t, int64_t or double that C++ fills in place (also
// without the GIL), then hands to Python.
template <class T>
class OutArray {
 public:
  explicit OutArray(std::size_t size);
  T* data() const { return data_; }
  py::object release();

 private:
  py::object array_;
  std::optional<py::buffer_info> buffer_;  // array.array's memory while filled
  T* data_ = nullptr;
};

// The values as an array: numpy takes the vector over without a copy.
template <class T>
py::object toArray(std::vector<T>&& values);

// A capsule that owns value: the base of a view into memory that value keeps alive.
template <class T>
py::capsule ownerOf(T value) {
  auto owned = std::make_unique<T>(std::move(value));
  py::capsule capsule(owned.get(), [](void* held) { std::unique_ptr<T>(static_cast<T*>(held)); });
  (void)owned.release();  // the capsule owns it now
  return capsule;
}

// A read-only numpy view of memory that owner keeps alive, or a copy where
// numpy is missing.
template <class T>
py::object readOnlyView(std::span<const T> values, py::handle owner);

}  // namespace exameval::python
