// Zero-filled working arrays owned by one call.
//
// Every array the plug-in obtains goes through allocateBuffer, so that a size that
// cannot be represented and an exhausted heap look the same to the caller (an empty
// Buffer) and nothing is thrown. Test builds can make chosen allocations fail.
#ifndef TESSAN_KERNELS_BUFFER_H
#define TESSAN_KERNELS_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace tessan {

// Returns false when the allocation should be treated as failed. Always true in
// shipped builds; test builds supply a counting implementation.
#ifdef TESSAN_FAULT_INJECTION
bool allocationPermitted();
#else
inline bool allocationPermitted() { return true; }
#endif

template <typename T>
class Buffer {
    static_assert(std::is_trivially_copyable<T>::value, "buffers hold plain values");

public:
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept : data_(other.data_), size_(other.size_) {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    Buffer& operator=(Buffer&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = other.data_;
            size_ = other.size_;
            other.data_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }
    ~Buffer() { std::free(data_); }

    // Obtains `count` zero-filled elements. A negative count, one whose byte size
    // overflows, or an exhausted heap all give false and leave the buffer empty.
    // A count of 0 succeeds with no storage.
    bool allocate(int64_t count) {
        std::free(data_);
        data_ = nullptr;
        size_ = 0;
        if (count < 0 || static_cast<uint64_t>(count) > SIZE_MAX / sizeof(T)) return false;
        if (count == 0) return true;
        if (!allocationPermitted()) return false;
        void* memory = std::calloc(static_cast<size_t>(count), sizeof(T));
        if (memory == nullptr) return false;
        data_ = static_cast<T*>(memory);
        size_ = count;
        return true;
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    int64_t size() const { return size_; }
    T& operator[](int64_t i) { return data_[i]; }
    const T& operator[](int64_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    int64_t size_ = 0;
};

}  // namespace tessan

#endif
