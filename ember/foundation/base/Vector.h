#pragma once

#include "ember/foundation/base/Ref.h"

#include <algorithm>
#include <initializer_list>
#include <sys/types.h>
#include <type_traits>
#include <utility>
#include <vector>

namespace ember {

// A growable array of retained objects; T is a pointer to a class derived
// from Ref (Vector<Node*>). Adding retains, removing releases; reading
// (at, iteration) leaves the counts alone. Null objects are never stored.
// Out-of-range indices read as null and change nothing.
template <class T> class Vector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    explicit Vector(ssize_t capacity) { reserve(capacity); }
    Vector(std::initializer_list<T> objects) {
        for (T object : objects)
            pushBack(object);
    }
    Vector(const Vector& other) : data_(other.data_) { retainAll(); }
    // Takes the other's objects without touching their counts.
    Vector(Vector&& other) noexcept : data_(std::move(other.data_)) { other.data_.clear(); }
    ~Vector() { clear(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            Vector copy(other);
            swap(copy);
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            Vector taken(std::move(other));
            swap(taken);
        }
        return *this;
    }

    iterator begin() { return data_.begin(); }
    iterator end() { return data_.end(); }
    const_iterator begin() const { return data_.begin(); }
    const_iterator end() const { return data_.end(); }
    const_iterator cbegin() const { return data_.cbegin(); }
    const_iterator cend() const { return data_.cend(); }
    reverse_iterator rbegin() { return data_.rbegin(); }
    reverse_iterator rend() { return data_.rend(); }
    const_reverse_iterator rbegin() const { return data_.rbegin(); }
    const_reverse_iterator rend() const { return data_.rend(); }

    void reserve(ssize_t capacity) {
        if (capacity > 0) data_.reserve(static_cast<size_t>(capacity));
    }
    ssize_t capacity() const { return static_cast<ssize_t>(data_.capacity()); }
    ssize_t size() const { return static_cast<ssize_t>(data_.size()); }
    bool empty() const { return data_.empty(); }

    // First index holding object, or -1.
    ssize_t getIndex(T object) const {
        auto found = std::find(data_.begin(), data_.end(), object);
        return found == data_.end() ? -1 : found - data_.begin();
    }
    const_iterator find(T object) const { return std::find(data_.begin(), data_.end(), object); }
    iterator find(T object) { return std::find(data_.begin(), data_.end(), object); }
    bool contains(T object) const { return getIndex(object) != -1; }

    T at(ssize_t index) const { return inRange(index) ? data_[static_cast<size_t>(index)] : nullptr; }
    T front() const { return data_.empty() ? nullptr : data_.front(); }
    T back() const { return data_.empty() ? nullptr : data_.back(); }

    void pushBack(T object) {
        static_assert(std::is_convertible<T, const Ref*>::value, "Vector holds Ref pointers");
        if (!object) return;
        object->retain();
        data_.push_back(object);
    }
    void pushBack(const Vector& other) {
        if (&other == this) {
            Vector copy(other);
            pushBack(copy);
            return;
        }
        for (T object : other.data_)
            pushBack(object);
    }
    // An index from 0 to size() inclusive; others change nothing.
    void insert(ssize_t index, T object) {
        if (!object || index < 0 || index > size()) return;
        object->retain();
        data_.insert(data_.begin() + index, object);
    }
    void replace(ssize_t index, T object) {
        if (!object || !inRange(index)) return;
        object->retain();
        T old = data_[static_cast<size_t>(index)];
        data_[static_cast<size_t>(index)] = object;
        old->release();
    }

    // Each removal takes the object out before releasing it, so a destructor
    // that runs never sees it in the vector.
    void popBack() {
        if (data_.empty()) return;
        T last = data_.back();
        data_.pop_back();
        last->release();
    }
    iterator erase(ssize_t index) {
        if (!inRange(index)) return data_.end();
        return erase(data_.begin() + index);
    }
    iterator erase(const_iterator position) {
        T object = *position;
        ssize_t index = position - data_.cbegin();
        data_.erase(position);
        object->release();
        return data_.begin() + index;
    }
    iterator erase(const_iterator first, const_iterator last) {
        std::vector<T> removed(first, last);
        ssize_t index = first - data_.cbegin();
        data_.erase(first, last);
        for (T object : removed)
            object->release();
        return data_.begin() + index;
    }
    // Removes the first occurrence, or every one when removeAll is set.
    void eraseObject(T object, bool removeAll = false) {
        if (removeAll) {
            ssize_t count = static_cast<ssize_t>(std::count(data_.begin(), data_.end(), object));
            if (count == 0) return;
            data_.erase(std::remove(data_.begin(), data_.end(), object), data_.end());
            for (ssize_t i = 0; i < count; ++i)
                object->release();
        } else {
            auto found = find(object);
            if (found != data_.end()) erase(found);
        }
    }
    // Releases every object, first to last, after the vector is emptied.
    void clear() {
        std::vector<T> removed;
        removed.swap(data_);
        for (T object : removed)
            object->release();
        // Keep the storage, so a vector refilled every frame does not allocate
        // again, unless a destructor has added objects meanwhile.
        if (data_.empty()) {
            removed.clear();
            data_.swap(removed);
        }
    }

    void swap(Vector& other) noexcept { data_.swap(other.data_); }
    void reverse() { std::reverse(data_.begin(), data_.end()); }

private:
    bool inRange(ssize_t index) const { return index >= 0 && index < size(); }
    void retainAll() {
        for (T object : data_)
            object->retain();
    }

    std::vector<T> data_;
};

} // namespace ember
