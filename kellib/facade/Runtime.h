#pragma once
// Small stand-ins for the managed-runtime types the facade is written
// against: the root Object, the untyped ArrayList, a two-dimensional
// array, the runtime interfaces and the two runtime exceptions. They carry
// only what the facade classes need; how a facade class uses them is
// described at the top of facade/Geometry.h.
#include <kellib/Export.h>

#include <any>
#include <cstddef>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace KelLibNet {

// Root of every facade class. Equality defaults to identity, the hash to the
// object's identity, and the text to the class name, as in the managed root.
class KELLIB_API Object {
 public:
  Object() = default;
  Object(const Object&) = default;
  Object(Object&&) noexcept = default;
  Object& operator=(const Object&) = default;
  Object& operator=(Object&&) noexcept = default;
  virtual ~Object() = default;

  // `obj` may be null; the root answers true only for the very same object.
  virtual bool Equals(const Object* obj) const;
  virtual std::string ToString() const;
  // Identity hash: stable for the object's lifetime, unrelated to its value.
  virtual int GetHashCode() const;

  // Static form that accepts two null references (both null: true).
  static bool Equals(const Object* one, const Object* other);
  static bool ReferenceEquals(const Object* one, const Object* other) noexcept {
    return one == other;
  }
};

// The text form of a double: the shortest digits that read back to the same
// value, laid out as the managed runtime lays out its numbers (plain for
// decimal exponents -4 to 14, else "d.dddE+XX"): "1.5", "2", "-3", "1E+20",
// "NaN", "Infinity". This is not that runtime's default rendering, which
// keeps 15 significant digits (0.1 + 0.2 gives "0.3" there and
// "0.30000000000000004" here); the shortest round-trip form loses no value.
KELLIB_API std::string DoubleToString(double value);

// Raised for an argument outside its valid range; keeps the parameter name.
class KELLIB_API ArgumentOutOfRangeException : public std::exception {
 public:
  explicit ArgumentOutOfRangeException(std::string paramName);
  ArgumentOutOfRangeException(std::string paramName, std::string message);

  const std::string& get_ParamName() const noexcept { return paramName_; }
  const std::string& get_Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string paramName_;
  std::string message_;
};

// Raised when an object the facade creates on demand cannot be created.
class KELLIB_API OutOfMemoryException : public std::exception {
 public:
  OutOfMemoryException() = default;
  const char* what() const noexcept override {
    return "Insufficient memory to continue the execution of the program.";
  }
};

// The managed interfaces, as abstract classes of the same names. A facade
// class derives from Object (through Geometry) and from the interfaces it
// implements.
class KELLIB_API ICloneable {
 public:
  virtual ~ICloneable() = default;
  // A new, independent copy, returned as the root type.
  virtual std::unique_ptr<Object> Clone() const = 0;

 protected:
  ICloneable() = default;
  ICloneable(const ICloneable&) = default;
  ICloneable& operator=(const ICloneable&) = default;
};

class KELLIB_API IEnumerator {
 public:
  virtual ~IEnumerator() = default;
  // Advances; false once past the last element (and on every later call).
  virtual bool MoveNext() = 0;
  // Back to before the first element.
  virtual void Reset() = 0;
  // A new object for the current element.
  virtual std::unique_ptr<Object> get_Current() const = 0;

 protected:
  IEnumerator() = default;
  IEnumerator(const IEnumerator&) = default;
  IEnumerator& operator=(const IEnumerator&) = default;
};

class KELLIB_API IEnumerable {
 public:
  virtual ~IEnumerable() = default;
  virtual std::unique_ptr<IEnumerator> GetEnumerator() const = 0;

 protected:
  IEnumerable() = default;
  IEnumerable(const IEnumerable&) = default;
  IEnumerable& operator=(const IEnumerable&) = default;
};

class KELLIB_API IDisposable {
 public:
  virtual ~IDisposable() = default;
  virtual void Dispose() = 0;

 protected:
  IDisposable() = default;
  IDisposable(const IDisposable&) = default;
  IDisposable& operator=(const IDisposable&) = default;
};

// Untyped list of boxed values. Any copyable value can be added (an int, a
// facade Line, ...); it is read back by its type. Indexes are int, as in the
// managed list.
class KELLIB_API ArrayList : public Object {
 public:
  ArrayList() = default;

  // Appends a copy of `value` and returns its index.
  int Add(std::any value) {
    items_.push_back(std::move(value));
    return static_cast<int>(items_.size()) - 1;
  }
  int get_Count() const noexcept { return static_cast<int>(items_.size()); }
  int Count() const noexcept { return get_Count(); }
  void Clear() noexcept { items_.clear(); }

  // The boxed value; ArgumentOutOfRangeException("index") outside 0..Count-1.
  const std::any& get_Item(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)];
  }
  void set_Item(int index, std::any value) {
    CheckIndex(index);
    items_[static_cast<std::size_t>(index)] = std::move(value);
  }
  // Typed read-back: the stored value if it has type T (std::bad_any_cast
  // otherwise, as unboxing to the wrong type fails in the managed runtime).
  template <class T>
  const T& Get(int index) const {
    const T* value = std::any_cast<T>(&get_Item(index));
    if (value == nullptr) throw std::bad_any_cast();
    return *value;
  }
  // True when entry `index` holds a T.
  template <class T>
  bool Holds(int index) const {
    return std::any_cast<T>(&get_Item(index)) != nullptr;
  }

 private:
  void CheckIndex(int index) const {
    if (index < 0 || index >= get_Count()) throw ArgumentOutOfRangeException("index");
  }
  std::vector<std::any> items_;
};

// Two-dimensional array (the managed double[,]), stored row-major.
// Element access is checked like the managed array's: std::out_of_range
// outside the bounds.
template <class T>
class Array2D {
 public:
  Array2D() = default;
  Array2D(int rows, int columns, const T& fill = T())
      : rows_(rows < 0 ? 0 : rows),
        columns_(columns < 0 ? 0 : columns),
        data_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), fill) {}

  int Rows() const noexcept { return rows_; }
  int Columns() const noexcept { return columns_; }
  // Length of dimension 0 (rows) or 1 (columns), as the managed GetLength.
  int GetLength(int dimension) const {
    if (dimension == 0) return rows_;
    if (dimension == 1) return columns_;
    throw std::out_of_range("Array2D::GetLength: dimension must be 0 or 1");
  }
  int Length() const noexcept { return rows_ * columns_; }

  T& operator()(int row, int column) { return data_[Offset(row, column)]; }
  const T& operator()(int row, int column) const { return data_[Offset(row, column)]; }

  T* data() noexcept { return data_.data(); }
  const T* data() const noexcept { return data_.data(); }

 private:
  std::size_t Offset(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
      throw std::out_of_range("Array2D: index outside the array bounds");
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }
  int rows_ = 0;
  int columns_ = 0;
  std::vector<T> data_;
};

}  // namespace KelLibNet
