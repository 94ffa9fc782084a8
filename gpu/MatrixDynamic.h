#pragma once
// A row-major matrix of elements whose size is chosen at run time: the
// number of columns and rows, a pointer to the first element and the
// vector that owns them. Elements may be move-only.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vorla {

template <typename T>
class MatrixDynamic {
public:
    MatrixDynamic() = default;
    // columns x rows default elements; a size of 0 or less in either
    // direction gives an empty matrix.
    MatrixDynamic(int32_t columns, int32_t rows) { resize(columns, rows); }

    MatrixDynamic(const MatrixDynamic& other)
        : m_columns(other.m_columns), m_rows(other.m_rows), m_elements(other.m_elements)
    {
        m_first = m_elements.empty() ? nullptr : m_elements.data();
    }
    MatrixDynamic(MatrixDynamic&& other) noexcept { swap(other); }
    MatrixDynamic& operator=(MatrixDynamic other) noexcept
    {
        swap(other);
        return *this;
    }

    // Replaces every element by a default one.
    void resize(int32_t columns, int32_t rows)
    {
        if (columns <= 0 || rows <= 0) {
            clear();
            return;
        }
        std::vector<T> fresh(size_t(columns) * size_t(rows));
        m_elements.swap(fresh);
        m_columns = columns;
        m_rows = rows;
        m_first = m_elements.data();
    }
    void clear()
    {
        std::vector<T>().swap(m_elements);
        m_columns = 0;
        m_rows = 0;
        m_first = nullptr;
    }
    void swap(MatrixDynamic& other) noexcept
    {
        std::swap(m_columns, other.m_columns);
        std::swap(m_rows, other.m_rows);
        std::swap(m_first, other.m_first);
        m_elements.swap(other.m_elements);
    }

    int32_t columns() const { return m_columns; }
    int32_t rows() const { return m_rows; }
    size_t size() const { return m_elements.size(); }
    bool isEmpty() const { return m_elements.empty(); }

    T* data() { return m_first; }
    const T* data() const { return m_first; }
    // Element (column, row); no range check.
    T& operator()(int32_t column, int32_t row) { return m_first[size_t(row) * size_t(m_columns) + size_t(column)]; }
    const T& operator()(int32_t column, int32_t row) const
    {
        return m_first[size_t(row) * size_t(m_columns) + size_t(column)];
    }
    T& operator[](size_t index) { return m_first[index]; }
    const T& operator[](size_t index) const { return m_first[index]; }

    typename std::vector<T>::iterator begin() { return m_elements.begin(); }
    typename std::vector<T>::iterator end() { return m_elements.end(); }
    typename std::vector<T>::const_iterator begin() const { return m_elements.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_elements.end(); }

    const std::vector<T>& vector() const { return m_elements; }

private:
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    T* m_first = nullptr;
    std::vector<T> m_elements;
};

} // namespace Vorla
